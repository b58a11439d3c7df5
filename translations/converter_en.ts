<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>BatchTexts</name>
    <message>
        <source>已完成 %1/%2</source>
        <translation>%1/%2 done</translation>
    </message>
    <message>
        <source>转换中</source>
        <translation>Converting</translation>
    </message>
    <message>
        <source>转换中 %1%</source>
        <translation>Converting %1%</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>已跳过</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>正在转换: %1, 已用 %2, 剩余 %3</source>
        <translation>Converting: %1, %2 spent, %3 left</translation>
    </message>
    <message>
        <source>已停止, %1</source>
        <translation>Stopped, %1</translation>
    </message>
    <message>
        <source>所有操作已完成!</source>
        <translation>All done!</translation>
    </message>
    <message>
        <source> 已跳过: %1</source>
        <translation> Skipped: %1</translation>
    </message>
    <message>
        <source> 失败: %1</source>
        <translation> Failed: %1</translation>
    </message>
    <message>
        <source>不是媒体文件</source>
        <translation>not a media file</translation>
    </message>
    <message>
        <source>没有音频流</source>
        <translation>no audio stream</translation>
    </message>
    <message>
        <source>源文件提前结束</source>
        <translation>the source ended early</translation>
    </message>
    <message>
        <source>无法写入输出目录</source>
        <translation>cannot write the output folder</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>disk full</translation>
    </message>
    <message>
        <source>转换时源文件被改动</source>
        <translation>the source changed while converting</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>目标会覆盖源文件</source>
        <translation>the target would replace a source</translation>
    </message>
    <message>
        <source>转换失败</source>
        <translation>conversion failed</translation>
    </message>
    <message>
        <source>未读取</source>
        <translation>Not read</translation>
    </message>
    <message>
        <source>路径过长</source>
        <translation>path too long</translation>
    </message>
    <message>
        <source>无法读取此文件夹</source>
        <translation>folder cannot be read</translation>
    </message>
    <message>
        <source>无法启动转换线程</source>
        <translation>no conversion thread could be started</translation>
    </message>
    <message>
        <source>无法开始扫描</source>
        <translation>could not be scanned</translation>
    </message>
    <message>
        <source>目标文件名已被占用</source>
        <translation>the target&apos;s name was taken</translation>
    </message>
</context>
<context>
    <name>CCommandLineBatch</name>
    <message>
        <source>没有可转换的文件</source>
        <translation>No files to convert</translation>
    </message>
</context>
<context>
    <name>CConverterForm</name>
    <message>
        <source>Quillmoor论坛音频批量转换压缩工具</source>
        <translation>Quillmoor Forum Batch Audio Converter</translation>
    </message>
    <message>
        <source>保留目录结构</source>
        <translation>Keep folders</translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>另存为新名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>开始转换</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>选择源文件目录(&amp;U):</source>
        <translation>So&amp;urce folder:</translation>
    </message>
    <message>
        <source>选择输出目录(&amp;O):</source>
        <translation>&amp;Output folder:</translation>
    </message>
    <message>
        <source>选择解码器参数(&amp;M):</source>
        <translation>Output for&amp;mat:</translation>
    </message>
    <message>
        <source>转换为(&amp;E):</source>
        <translation>&amp;Extension:</translation>
    </message>
    <message>
        <source>保留目录结构(&amp;K)</source>
        <translation>&amp;Keep folders</translation>
    </message>
    <message>
        <source>已存在的文件(&amp;X):</source>
        <translation>E&amp;xisting files:</translation>
    </message>
    <message>
        <source>停止(&amp;T)</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>开始转换(&amp;S)</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>源文件目录</source>
        <translation>Source folder</translation>
    </message>
    <message>
        <source>要转换的文件夹或文件，按回车键列出其中的文件</source>
        <translation>The folder or file to convert; Enter lists its files</translation>
    </message>
    <message>
        <source>选择源文件目录</source>
        <translation>Choose the source folder</translation>
    </message>
    <message>
        <source>打开文件夹对话框，选择要转换的文件夹或文件</source>
        <translation>Opens a folder dialog to choose the folder or file to convert</translation>
    </message>
    <message>
        <source>输出目录</source>
        <translation>Output folder</translation>
    </message>
    <message>
        <source>转换后的文件保存到这个文件夹</source>
        <translation>The folder the converted files go to</translation>
    </message>
    <message>
        <source>选择输出目录</source>
        <translation>Choose the output folder</translation>
    </message>
    <message>
        <source>打开文件夹对话框，选择输出目录</source>
        <translation>Opens a folder dialog to choose the output folder</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Output format</translation>
    </message>
    <message>
        <source>扩展名</source>
        <translation>Extension</translation>
    </message>
    <message>
        <source>转换后文件的扩展名</source>
        <translation>The extension of the converted files</translation>
    </message>
    <message>
        <source>在输出目录下保留源文件夹的子目录</source>
        <translation>Makes the source folder&apos;s subfolders again below the output folder</translation>
    </message>
    <message>
        <source>已存在的文件</source>
        <translation>Existing files</translation>
    </message>
    <message>
        <source>目标文件已存在时：覆盖、跳过或另存为新名</source>
        <translation>What happens to a target that exists: overwrite it, skip it or write it under a new name</translation>
    </message>
    <message>
        <source>文件列表</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>找到的每个文件及其状态；方向键在列表中移动，Tab 键离开列表</source>
        <translation>Every file found, with its state; the arrow keys move in the list, Tab leaves it</translation>
    </message>
    <message>
        <source>立即停止所有正在进行的转换</source>
        <translation>Stops every running conversion at once</translation>
    </message>
    <message>
        <source>转换列表中的所有文件</source>
        <translation>Converts every file of the list</translation>
    </message>
    <message>
        <source>文件类型(&amp;Y):</source>
        <translation>File t&amp;ype:</translation>
    </message>
    <message>
        <source>回放增益(&amp;G)</source>
        <translation>Replay&amp;Gain</translation>
    </message>
    <message>
        <source>按音轨</source>
        <translation>Per track</translation>
    </message>
    <message>
        <source>按专辑</source>
        <translation>Per album</translation>
    </message>
    <message>
        <source>所选文件类型的设置：比特率、质量或压缩级别</source>
        <translation>The file type&apos;s setting: bit rate, quality or compression level</translation>
    </message>
    <message>
        <source>文件类型</source>
        <translation>File type</translation>
    </message>
    <message>
        <source>转换后文件的类型，它的扩展名随之改变</source>
        <translation>The type of the converted files; their extension follows it</translation>
    </message>
    <message>
        <source>回放增益</source>
        <translation>ReplayGain</translation>
    </message>
    <message>
        <source>在转换后的文件中写入回放增益，使各文件播放时一样响</source>
        <translation>Write ReplayGain into the converted files, so that they all play as loud</translation>
    </message>
    <message>
        <source>回放增益方式</source>
        <translation>ReplayGain mode</translation>
    </message>
    <message>
        <source>按音轨：每个文件自己的增益；按专辑：另加同一文件夹中所有文件合起来的增益</source>
        <translation>Per track: each file&apos;s own gain; per album: also the gain of all the files of its folder together</translation>
    </message>
</context>
<context>
    <name>CConverterWindow</name>
    <message>
        <source>请选择文件输出目录</source>
        <translation>Choose the output folder</translation>
    </message>
    <message>
        <source>请选择文件目录或文件</source>
        <translation>Choose a folder or a file</translation>
    </message>
    <message>
        <source>请选择解码器参数</source>
        <translation>Choose an output format</translation>
    </message>
    <message>
        <source>没有可转换的文件</source>
        <translation>No files to convert</translation>
    </message>
    <message>
        <source>没有这个输出格式, 请从列表中选择</source>
        <translation>No such output format: choose one from the list</translation>
    </message>
    <message>
        <source>音频转换器</source>
        <translation>Audio Converter</translation>
    </message>
    <message>
        <source>显示窗口</source>
        <translation>Show the window</translation>
    </message>
</context>
<context>
    <name>CJobListModel</name>
    <message>
        <source>编号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>文件地址</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>文件大小(/M)</source>
        <translation>Size (MB)</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
</context>
<context>
    <name>CNotificationTracker</name>
    <message>
        <source>音频转换器</source>
        <translation>Audio Converter</translation>
    </message>
</context>
<context>
    <name>CWindowTracker</name>
    <message>
        <source>%1/M</source>
        <translation>%1 MB</translation>
    </message>
</context>
<context>
    <name>CommandLineTexts</name>
    <message>
        <source>剩余 %1</source>
        <translation>%1 left</translation>
    </message>
    <message>
        <source>已停止!</source>
        <translation>Stopped!</translation>
    </message>
    <message>
        <source>所有操作已完成!</source>
        <translation>All done!</translation>
    </message>
    <message>
        <source> OK: %1, 已跳过: %2, 失败: %3</source>
        <translation> OK: %1, skipped: %2, failed: %3</translation>
    </message>
    <message>
        <source>, 未转换: %1</source>
        <translation>, not converted: %1</translation>
    </message>
    <message>
        <source>, 用时 %1</source>
        <translation>, took %1</translation>
    </message>
    <message>
        <source>未转换</source>
        <translation>Not converted</translation>
    </message>
</context>
<context>
    <name>FormatNameText</name>
    <message>
        <source>单声道</source>
        <translation>mono</translation>
    </message>
    <message>
        <source>立体声</source>
        <translation>stereo</translation>
    </message>
    <message>
        <source>%1 声道</source>
        <translation>%1 channels</translation>
    </message>
    <message>
        <source>压缩级别 %1</source>
        <translation>level %1</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CommandLineRecording</name>
    <message>
        <source>%1 已存在，不会被替换</source>
        <translation>%1 exists; it is not replaced</translation>
    </message>
    <message>
        <source>无法写入文件夹 %1</source>
        <translation>cannot write into the folder %1</translation>
    </message>
    <message>
        <source>录音设备没有停止</source>
        <translation>the recording device did not stop</translation>
    </message>
</context>
<context>
    <name>DiskSpaceStatus</name>
    <message>
        <source>磁盘空间仅够录制 %1 秒</source>
        <translation>Disk full in %1 s</translation>
    </message>
    <message>
        <source>磁盘空间不足，录音已停止</source>
        <translation>Disk full, stopped</translation>
    </message>
</context>
<context>
    <name>DisplayText</name>
    <message>
        <source>Quillmoor 项目组</source>
        <translation>Quillmoor team</translation>
    </message>
    <message>
        <source>Quillmoor录音机V1.0.0 【%1】</source>
        <translation>Quillmoor Sound Recorder V1.0.0 [%1]</translation>
    </message>
    <message>
        <source> 已经录制时间(秒):%1</source>
        <translation> Recorded (s): %1</translation>
    </message>
    <message>
        <source>位置:</source>
        <translation>Position:</translation>
    </message>
    <message>
        <source>%1/字节</source>
        <translation>%1 B</translation>
    </message>
    <message>
        <source>丢失 %1 秒音频</source>
        <translation>Lost %1 s of audio</translation>
    </message>
</context>
<context>
    <name>ExportProgress</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>LevelMeter</name>
    <message>
        <source>削波 %1</source>
        <translation>Clip %1</translation>
    </message>
    <message>
        <source>峰值 %1，%2</source>
        <translation>Peak %1, %2</translation>
    </message>
</context>
<context>
    <name>RecorderForm</name>
    <message>
        <source>单声道</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>立体声双声道</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>8000HZ</source>
        <translation>8000 Hz</translation>
    </message>
    <message>
        <source>11025HZ</source>
        <translation>11025 Hz</translation>
    </message>
    <message>
        <source>22050HZ</source>
        <translation>22050 Hz</translation>
    </message>
    <message>
        <source>44100HZ</source>
        <translation>44100 Hz</translation>
    </message>
    <message>
        <source>48000HZ</source>
        <translation>48000 Hz</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>MonoMix</source>
        <translation>Mono Mix</translation>
    </message>
    <message>
        <source>CD唱机</source>
        <translation>CD player</translation>
    </message>
    <message>
        <source>StereoMix</source>
        <translation>Stereo Mix</translation>
    </message>
    <message>
        <source>线路输入</source>
        <translation>Line in</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>麦克风音量</source>
        <translation>Mic volume</translation>
    </message>
    <message>
        <source>录制</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>位置:</source>
        <translation>Position:</translation>
    </message>
    <message>
        <source>作者:</source>
        <translation>Author: </translation>
    </message>
    <message>
        <source>官方网站:</source>
        <translation>Website: </translation>
    </message>
    <message>
        <source>线路数(&amp;H):</source>
        <translation>C&amp;han.:</translation>
    </message>
    <message>
        <source>采样率(&amp;A):</source>
        <translation>R&amp;ate:</translation>
    </message>
    <message>
        <source>采样大小(&amp;B):</source>
        <translation>&amp;Bits:</translation>
    </message>
    <message>
        <source>延迟*/秒进行操作(&amp;T)</source>
        <translation>S&amp;tart in * s</translation>
    </message>
    <message>
        <source>打开录制设备(&amp;F)</source>
        <translation>Record &amp;from</translation>
    </message>
    <message>
        <source>麦克风音量(&amp;M)</source>
        <translation>&amp;Mic volume</translation>
    </message>
    <message>
        <source>录制(&amp;R)</source>
        <translation>&amp;Record</translation>
    </message>
    <message>
        <source>暂停(&amp;P)</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>继续(&amp;C)</source>
        <translation>&amp;Cont.</translation>
    </message>
    <message>
        <source>停止(&amp;S)</source>
        <translation>&amp;Stop</translation>
    </message>
    <message>
        <source>声道</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>单声道或立体声；录音时不能更改</source>
        <translation>Mono or stereo; locked while a recording runs</translation>
    </message>
    <message>
        <source>采样率</source>
        <translation>Sample rate</translation>
    </message>
    <message>
        <source>每秒的采样数；录音时不能更改</source>
        <translation>Samples a second; locked while a recording runs</translation>
    </message>
    <message>
        <source>采样大小</source>
        <translation>Sample size</translation>
    </message>
    <message>
        <source>每个采样的位数，8 或 16；录音时不能更改</source>
        <translation>Bits a sample, 8 or 16; locked while a recording runs</translation>
    </message>
    <message>
        <source>延迟秒数</source>
        <translation>Delay in seconds</translation>
    </message>
    <message>
        <source>录制前倒计时的秒数；留空则立即开始</source>
        <translation>Seconds to count down before recording; empty starts at once</translation>
    </message>
    <message>
        <source>录音源</source>
        <translation>Record from</translation>
    </message>
    <message>
        <source>录制哪个输入：麦克风、混音、CD、线路输入或默认输入</source>
        <translation>The input to record: the microphone, a mix, the CD player, the line input or the default input</translation>
    </message>
    <message>
        <source>麦克风的音量</source>
        <translation>The microphone&apos;s volume</translation>
    </message>
    <message>
        <source>所选录音源的音量</source>
        <translation>The volume of the input picked</translation>
    </message>
    <message>
        <source>开始新的录音；设了延迟时先倒计时</source>
        <translation>Starts a new recording, after the countdown when a delay is set</translation>
    </message>
    <message>
        <source>暂停录音；录音时按空格键暂停和继续</source>
        <translation>Pauses the recording; while it runs, Space pauses and continues</translation>
    </message>
    <message>
        <source>继续已暂停的录音</source>
        <translation>Continues the paused recording</translation>
    </message>
    <message>
        <source>停止录音并询问保存位置</source>
        <translation>Stops the recording and asks where to save it</translation>
    </message>
    <message>
        <source>继续录音</source>
        <translation>Continue</translation>
    </message>
</context>
<context>
    <name>RecorderWindow</name>
    <message>
        <source>正在录制...</source>
        <translation>Recording...</translation>
    </message>
    <message>
        <source>无法开始录音</source>
        <translation>Could not start</translation>
    </message>
    <message>
        <source>录音已中断</source>
        <translation>Recording cut off</translation>
    </message>
    <message>
        <source>所选录音源不可用</source>
        <translation>Source not available</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>延迟%1秒进行操作(&amp;T)</source>
        <translation>S&amp;tart in %1 s</translation>
    </message>
    <message>
        <source>录音机</source>
        <translation>Sound Recorder</translation>
    </message>
    <message>
        <source>显示窗口</source>
        <translation>Show the window</translation>
    </message>
</context>
<context>
    <name>RecordingSave</name>
    <message>
        <source>找不到文件</source>
        <translation>file not found</translation>
    </message>
    <message>
        <source>拒绝访问</source>
        <translation>access denied</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>disk full</translation>
    </message>
    <message>
        <source>无效的文件</source>
        <translation>invalid file</translation>
    </message>
    <message>
        <source>文件错误</source>
        <translation>file error</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Save failed</translation>
    </message>
    <message>
        <source>保存失败: </source>
        <translation>Save failed: </translation>
    </message>
    <message>
        <source>完成录制...</source>
        <translation>Recording done...</translation>
    </message>
    <message>
        <source>录音未保存</source>
        <translation>Recording not saved</translation>
    </message>
    <message>
        <source>录音 %1</source>
        <translation>Recording %1</translation>
    </message>
</context>
<context>
    <name>RecordingSourceHandlers</name>
    <message>
        <source>MonoMix音量</source>
        <translation>Mono Mix &amp;vol.</translation>
    </message>
    <message>
        <source>CD唱机音量</source>
        <translation>CD player &amp;vol.</translation>
    </message>
    <message>
        <source>StereoMix音量</source>
        <translation>Stereo Mix &amp;vol.</translation>
    </message>
    <message>
        <source>线路输入音量</source>
        <translation>Line in &amp;vol.</translation>
    </message>
</context>
<context>
    <name>RecoveryOffer</name>
    <message>
        <source>发现未保存的录音 (%1 秒)，是否保存?</source>
        <translation>Found an unsaved recording (%1 s). Save it?</translation>
    </message>
</context>
<context>
    <name>RecoveryQuestion</name>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>丢弃</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>Later</translation>
    </message>
</context>
<context>
    <name>SaveTypes</name>
    <message>
        <source>声音文件（*.wav)</source>
        <translation>Sound files</translation>
    </message>
    <message>
        <source>FLAC 无损音频</source>
        <translation>FLAC, lossless</translation>
    </message>
    <message>
        <source>Opus 音频</source>
        <translation>Opus</translation>
    </message>
    <message>
        <source>MP3 音频</source>
        <translation>MP3</translation>
    </message>
    <message>
        <source>Ogg Vorbis 音频</source>
        <translation>Ogg Vorbis</translation>
    </message>
</context>
<context>
    <name>SoundServerNames</name>
    <message>
        <source>录音机</source>
        <translation>Sound Recorder</translation>
    </message>
    <message>
        <source>录音</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>波形</source>
        <translation>Waveform</translation>
    </message>
    <message>
        <source>电平</source>
        <translation>Level</translation>
    </message>
</context>
<context>
    <name>StartFailureStatus</name>
    <message>
        <source>没有声音服务器</source>
        <translation>no sound server</translation>
    </message>
    <message>
        <source>录音文件夹无法写入</source>
        <translation>recordings folder not writable</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>disk full</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>TakeSaving</name>
    <message>
        <source>正在保存录音...</source>
        <translation>Saving the recording...</translation>
    </message>
</context>
<context>
    <name>UnsavedTakeQuestion</name>
    <message>
        <source>保存当前录音?</source>
        <translation>Save the current recording?</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>丢弃</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>

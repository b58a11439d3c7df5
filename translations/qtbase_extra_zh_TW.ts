<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- SPDX-License-Identifier: GPL-3.0-or-later -->
<!-- Qt's own texts that Debian's qtbase_zh_TW.qm (qt6-translations-l10n) lacks: Qt 6 asks
     for them in a context its catalogue still files under QFileDialog and
     QFileSystemModel, so the file dialogs' Type column showed them in English.
     The words are the catalogue's own for the same texts. -->
<TS version="2.1" language="zh_TW">
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Drive</source>
        <translation>硬碟</translation>
    </message>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>資料夾</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
</TS>

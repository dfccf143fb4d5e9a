<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>TerminalRunView</name>
    <message>
        <source>%1 written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>next %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 skipped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 rewritten</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 frames/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cli</name>
    <message>
        <source>[Y/n] </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not an answer of yes or no: nothing written</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dayframes</name>
    <message>
        <source>そんなアホな時間設定があるかい</source>
        <translation>the end hour is not after the start hour</translation>
    </message>
    <message>
        <source>無茶だ、やめろ</source>
        <translation>less than 500 MB would stay free on the disk</translation>
    </message>
    <message>
        <source>本当にやる?</source>
        <translation>Write these frames?</translation>
    </message>
    <message>
        <source>%1bit画像:1枚あたり%2KB</source>
        <translation>%1-bit frames, %2 KB each</translation>
    </message>
    <message>
        <source>枚の合計サイズ:</source>
        <translation> frames in all: </translation>
    </message>
    <message>
        <source>ハードディスクの残:</source>
        <translation>Free on the disk: </translation>
    </message>
    <message>
        <source>スレッドを開始できません (%1)</source>
        <translation>cannot start a thread of the run (%1)</translation>
    </message>
    <message>
        <source>ファイル &quot;%1&quot; (%2) を作成できません</source>
        <translation>cannot create the file &quot;%1&quot; (%2)</translation>
    </message>
    <message>
        <source>ファイル &quot;%1&quot; (&quot;%2&quot; は実行中に移動されました) を作成できません</source>
        <translation>cannot create the file &quot;%1&quot; (&quot;%2&quot; was moved during the run)</translation>
    </message>
    <message>
        <source>ファイル &quot;%1&quot; (&quot;%2&quot; はシンボリックリンクです) を作成できません</source>
        <translation>cannot create the file &quot;%1&quot; (&quot;%2&quot; is a symbolic link)</translation>
    </message>
    <message>
        <source>ストリームへの書き込みエラー</source>
        <translation>error writing the stream</translation>
    </message>
    <message>
        <source>Canvas に対する描画ができません</source>
        <translation>cannot draw on the canvas</translation>
    </message>
    <message>
        <source>システム リソースが足りません</source>
        <translation>not enough system resources</translation>
    </message>
    <message>
        <source>320X240の</source>
        <translation>320x240, </translation>
    </message>
    <message>
        <source>640X480の</source>
        <translation>640x480, </translation>
    </message>
    <message>
        <source>24bit画像:1枚あたり226KB</source>
        <translation>24-bit frames, 226 KB each</translation>
    </message>
    <message>
        <source>32bit画像:1枚あたり301KB</source>
        <translation>32-bit frames, 301 KB each</translation>
    </message>
    <message>
        <source>24bit画像:1枚あたり901KB</source>
        <translation>24-bit frames, 901 KB each</translation>
    </message>
    <message>
        <source>32bit画像:1枚あたり1201KB</source>
        <translation>32-bit frames, 1201 KB each</translation>
    </message>
    <message>
        <source>保存先:</source>
        <translation>Written to: </translation>
    </message>
</context>
</TS>

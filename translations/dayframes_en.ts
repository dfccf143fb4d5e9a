<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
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
    <message>
        <source>nothing left to record today before %1:00</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing to write: every frame of the run is off or dropped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>standard input is not a terminal: give --yes to run without asking</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>write error: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, %1 skipped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, %1 rewritten</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopped by %1 after %2 of %3 frames%4; those written stay, every one whole</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 frames written%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>done, or the estimate shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the run failed, or its output could not be written; what was written
stays, every frame whole</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bad usage, or an --output or --manifest that cannot be used; nothing
written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>refused: the hours, the free space, nothing left to record or to write,
or the confirmation declined or not possible</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopped by signal N (%1); the frames
written so far stay, every one whole</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit status:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid %1 %2 for &apos;--%3&apos; (%4 to %5)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>option %1 is ambiguous; possibilities: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>option &apos;%1&apos; doesn&apos;t allow an argument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>option &apos;%1&apos; requires an argument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid %1 %2 for &apos;--%3&apos; (%4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid date %1 for &apos;--date&apos; (YYYY-MM-DD)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid date %1 for &apos;--date&apos; (%2 to %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid span %1 for &apos;--off&apos; (HH:MM-HH:MM of a day, 00:00 to 24:00)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid span %1 for &apos;--off&apos; (the end after the start; a night is two spans, 22:00-24:00 and 00:00-06:00)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid seed %1 for &apos;--seed&apos; (0 to 4294967295)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid folder &apos;&apos; for &apos;--output&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid file &apos;&apos; for &apos;--manifest&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;--live&apos; records today (%1), not %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid number of days &apos;%1&apos; for &apos;--days&apos; (1 to %2 from %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;--%1&apos; is for JPEG frames, not %2 (--format jpeg)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot use &apos;%1&apos; for &apos;--output&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright (C) 2026 dayframes developers.
License MIT: &lt;https://opensource.org/licenses/MIT&gt;.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-v is -V now, and will be --verbose in the next release</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: %1 [OPTION]...
Writes time-stamped BMP, JPEG or PNG frames into yymmdd/yymmddHH/yymmddHHMMSS
(.bmp, .jpg, .png), as the window does, without one. Without options it opens
its window.

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
The run takes the window&apos;s checks: the end hour after the start hour, and
%1 MB left free on the disk of --output after it. %2 and %3
end it after the frame being written.

</source>
        <translation type="unfinished"></translation>
    </message>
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
    <message>
        <source>unrecognized option %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>extra operand %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid option -- %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot use &apos;%1&apos; for &apos;--manifest&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot write the manifest &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>standard output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>interval</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>number of days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>number of jobs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>percentage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sampling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>depth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>face</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> or </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a dangling symbolic link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file system of &apos;%1&apos; cannot keep the file time of the frame of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload to %1: the server&apos;s free space is not known</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopped for want of room after %1 of %2 frames; those written stay, every one whole</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>number of connections</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 writer, in stamp order (live)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 writer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 writers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, %1 encoding</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (%1 of the cores)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (--jobs)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, in stamp order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, each writer taking whole minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, each writer taking whole hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, each writer taking whole days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid URL &apos;&apos; for &apos;--upload&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid mode &apos;%1&apos; for &apos;--upload-mode&apos; (rename or straight)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;--%1&apos; is for uploads (--upload=URL)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;--output&apos; and &apos;--upload&apos; name two places for the frames: give one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;--mtime=stamp&apos; cannot set a server&apos;s file times</source>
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
    <message>
        <source>%1KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1GB</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>%1MB</source>
        <translation>%1 MB</translation>
    </message>
</context>
</TS>

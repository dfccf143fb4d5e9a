<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>cli</name>
    <message>
        <source>[Y/n] </source>
        <translation>(はい/いいえ) [Y/n] </translation>
    </message>
    <message>
        <source>nothing written</source>
        <translation>何も書き込みませんでした</translation>
    </message>
    <message>
        <source>not an answer of yes or no: nothing written</source>
        <translation>「はい」か「いいえ」ではないので、何も書き込みませんでした</translation>
    </message>
    <message>
        <source>nothing left to record today before %1:00</source>
        <translation>今日の %1:00 までに記録するものが残っていません</translation>
    </message>
    <message>
        <source>nothing to write: every frame of the run is off or dropped</source>
        <translation>書き込むものがありません: 実行するすべての画像がオフか間引きです</translation>
    </message>
    <message>
        <source>standard input is not a terminal: give --yes to run without asking</source>
        <translation>標準入力が端末ではありません: 確認せずに実行するには --yes を指定してください</translation>
    </message>
    <message>
        <source>write error: %1</source>
        <translation>書き込みエラー: %1</translation>
    </message>
    <message>
        <source>, %1 skipped</source>
        <translation>、%1 枚スキップ</translation>
    </message>
    <message>
        <source>, %1 rewritten</source>
        <translation>、%1 枚書き直し</translation>
    </message>
    <message>
        <source>stopped by %1 after %2 of %3 frames%4; those written stay, every one whole</source>
        <translation>%1 により %3 枚中 %2 枚で停止しました%4。書き込んだ画像はすべて完全なまま残ります</translation>
    </message>
    <message>
        <source>%1 frames written%2</source>
        <translation>%1 枚を書き込みました%2</translation>
    </message>
    <message>
        <source>done, or the estimate shown</source>
        <translation>完了、または見積もりを表示した</translation>
    </message>
    <message>
        <source>the run failed, or its output could not be written; what was written
stays, every frame whole</source>
        <translation>実行が失敗した、または出力を書き込めなかった。書き込んだ画像は
すべて完全なまま残る</translation>
    </message>
    <message>
        <source>bad usage, or an --output or --manifest that cannot be used; nothing
written</source>
        <translation>使い方の誤り、または使えない --output か --manifest。何も
書き込まない</translation>
    </message>
    <message>
        <source>refused: the hours, the free space, nothing left to record or to write,
or the confirmation declined or not possible</source>
        <translation>拒否: 時間設定、空き容量、記録するものや書き込むものがない、
または確認が断られたかできなかった</translation>
    </message>
    <message>
        <source>stopped by signal N (%1); the frames
written so far stay, every one whole</source>
        <translation>シグナル N で停止 (%1)。
それまでに書き込んだ画像はすべて完全なまま残る</translation>
    </message>
    <message>
        <source>Exit status:
</source>
        <translation>終了ステータス:
</translation>
    </message>
    <message>
        <source>invalid %1 %2 for &apos;--%3&apos; (%4 to %5)</source>
        <translation>&apos;--%3&apos; の %1 %2 が無効です (%4 から %5)</translation>
    </message>
    <message>
        <source>option %1 is ambiguous; possibilities: %2</source>
        <translation>オプション %1 は曖昧です。候補: %2</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; doesn&apos;t allow an argument</source>
        <translation>オプション &apos;%1&apos; は引数を取りません</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; requires an argument</source>
        <translation>オプション &apos;%1&apos; には引数が必要です</translation>
    </message>
    <message>
        <source>invalid %1 %2 for &apos;--%3&apos; (%4)</source>
        <translation>&apos;--%3&apos; の %1 %2 が無効です (%4)</translation>
    </message>
    <message>
        <source>invalid date %1 for &apos;--date&apos; (YYYY-MM-DD)</source>
        <translation>&apos;--date&apos; の日付 %1 が無効です (YYYY-MM-DD)</translation>
    </message>
    <message>
        <source>invalid date %1 for &apos;--date&apos; (%2 to %3)</source>
        <translation>&apos;--date&apos; の日付 %1 は範囲外です (%2 から %3)</translation>
    </message>
    <message>
        <source>invalid span %1 for &apos;--off&apos; (HH:MM-HH:MM of a day, 00:00 to 24:00)</source>
        <translation>&apos;--off&apos; の時間帯 %1 が無効です (1日の HH:MM-HH:MM、00:00 から 24:00)</translation>
    </message>
    <message>
        <source>invalid span %1 for &apos;--off&apos; (the end after the start; a night is two spans, 22:00-24:00 and 00:00-06:00)</source>
        <translation>&apos;--off&apos; の時間帯 %1 が無効です (終わりは始まりより後。夜は 22:00-24:00 と 00:00-06:00 の2つ)</translation>
    </message>
    <message>
        <source>invalid seed %1 for &apos;--seed&apos; (0 to 4294967295)</source>
        <translation>&apos;--seed&apos; のシード %1 が無効です (0 から 4294967295)</translation>
    </message>
    <message>
        <source>invalid folder &apos;&apos; for &apos;--output&apos;</source>
        <translation>&apos;--output&apos; のフォルダ &apos;&apos; が無効です</translation>
    </message>
    <message>
        <source>invalid file &apos;&apos; for &apos;--manifest&apos;</source>
        <translation>&apos;--manifest&apos; のファイル &apos;&apos; が無効です</translation>
    </message>
    <message>
        <source>&apos;--live&apos; records today (%1), not %2</source>
        <translation>&apos;--live&apos; が記録するのは今日 (%1) で、%2 ではありません</translation>
    </message>
    <message>
        <source>invalid number of days &apos;%1&apos; for &apos;--days&apos; (1 to %2 from %3)</source>
        <translation>&apos;--days&apos; の日数 &apos;%1&apos; が無効です (%3 からは 1 から %2)</translation>
    </message>
    <message>
        <source>&apos;--%1&apos; is for JPEG frames, not %2 (--format jpeg)</source>
        <translation>&apos;--%1&apos; は JPEG 画像のためのもので、%2 には使えません (--format jpeg)</translation>
    </message>
    <message>
        <source>cannot use &apos;%1&apos; for &apos;--output&apos;: %2</source>
        <translation>&apos;%1&apos; を &apos;--output&apos; に使えません: %2</translation>
    </message>
    <message>
        <source>Copyright (C) 2026 dayframes developers.
License MIT: &lt;https://opensource.org/licenses/MIT&gt;.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
</source>
        <translation>Copyright (C) 2026 dayframes developers.
ライセンス MIT: &lt;https://opensource.org/licenses/MIT&gt;.
これはフリーソフトウェアです: 自由に変更および再配布できます。
法律で許される限り、一切の保証はありません。
</translation>
    </message>
    <message>
        <source>-v is -V now, and will be --verbose in the next release</source>
        <translation>-v は -V になりました。次のリリースでは --verbose になります</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.
</source>
        <translation>詳しくは &apos;%1 --help&apos; を実行してください。
</translation>
    </message>
    <message>
        <source>Usage: %1 [OPTION]...
Writes time-stamped BMP, JPEG or PNG frames into yymmdd/yymmddHH/yymmddHHMMSS
(.bmp, .jpg, .png), as the window does, without one. Without options it opens
its window.

</source>
        <translation>使用法: %1 [オプション]...
時刻入りの BMP、JPEG または PNG 画像を yymmdd/yymmddHH/yymmddHHMMSS
(.bmp、.jpg、.png) に、ウィンドウと同じように、ウィンドウなしで書き込みます。
オプションなしではウィンドウを開きます。

</translation>
    </message>
    <message>
        <source>
The run takes the window&apos;s checks: the end hour after the start hour, and
%1 MB left free on the disk of --output after it. %2 and %3
end it after the frame being written.

</source>
        <translation>
実行はウィンドウと同じ確認をします: 終了時が開始時より後であること、実行後も
--output のディスクに %1 MB の空きが残ること。%2 と %3 は
書き込み中の画像の後で実行を止めます。

</translation>
    </message>
    <message>
        <source>%1 written</source>
        <translation>%1 枚書き込み</translation>
    </message>
    <message>
        <source>next %1</source>
        <translation>次 %1</translation>
    </message>
    <message>
        <source>%1 skipped</source>
        <translation>%1 枚スキップ</translation>
    </message>
    <message>
        <source>%1 rewritten</source>
        <translation>%1 枚書き直し</translation>
    </message>
    <message>
        <source>%1 frames/s</source>
        <translation>%1 枚/秒</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>残り %1</translation>
    </message>
    <message>
        <source>unrecognized option %1</source>
        <translation>オプション %1 を認識できません</translation>
    </message>
    <message>
        <source>extra operand %1</source>
        <translation>余分な被演算子 %1 があります</translation>
    </message>
    <message>
        <source>invalid option -- %1</source>
        <translation>無効なオプション -- %1</translation>
    </message>
    <message>
        <source>cannot use &apos;%1&apos; for &apos;--manifest&apos;: %2</source>
        <translation>&apos;%1&apos; を &apos;--manifest&apos; に使えません: %2</translation>
    </message>
    <message>
        <source>cannot write the manifest &apos;%1&apos;</source>
        <translation>マニフェスト &apos;%1&apos; を書き込めません</translation>
    </message>
    <message>
        <source>standard output</source>
        <translation>標準出力</translation>
    </message>
    <message>
        <source>hour</source>
        <translation>時</translation>
    </message>
    <message>
        <source>interval</source>
        <translation>間隔</translation>
    </message>
    <message>
        <source>number of days</source>
        <translation>日数</translation>
    </message>
    <message>
        <source>number of jobs</source>
        <translation>ジョブ数</translation>
    </message>
    <message>
        <source>percentage</source>
        <translation>割合</translation>
    </message>
    <message>
        <source>quality</source>
        <translation>品質</translation>
    </message>
    <message>
        <source>sampling</source>
        <translation>サンプリング</translation>
    </message>
    <message>
        <source>set</source>
        <translation>文字集合</translation>
    </message>
    <message>
        <source>size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>depth</source>
        <translation>色深度</translation>
    </message>
    <message>
        <source>face</source>
        <translation>書体</translation>
    </message>
    <message>
        <source>format</source>
        <translation>形式</translation>
    </message>
    <message>
        <source>time</source>
        <translation>時刻</translation>
    </message>
    <message>
        <source> or </source>
        <translation> または </translation>
    </message>
    <message>
        <source>Upload to %1: the server&apos;s free space is not known</source>
        <translation>アップロード先 %1:サーバーの空き容量は分かりません</translation>
    </message>
    <message>
        <source>a dangling symbolic link</source>
        <translation>宙に浮いたシンボリックリンクです</translation>
    </message>
    <message>
        <source>the file system of &apos;%1&apos; cannot keep the file time of the frame of %2</source>
        <translation>&apos;%1&apos; のファイルシステムは %2 の画像のファイル時刻を保持できません</translation>
    </message>
    <message>
        <source>stopped for want of room after %1 of %2 frames; those written stay, every one whole</source>
        <translation>空き容量が足りないため %2 枚中 %1 枚で停止しました。書き込んだ画像はすべて完全なまま残ります</translation>
    </message>
    <message>
        <source>number of connections</source>
        <translation>接続数</translation>
    </message>
    <message>
        <source>1 writer, in stamp order (live)</source>
        <translation>書き手 1 つ、タイムスタンプ順 (ライブ)</translation>
    </message>
    <message>
        <source>1 writer</source>
        <translation>書き手 1 つ</translation>
    </message>
    <message>
        <source>%1 writers</source>
        <translation>書き手 %1 つ</translation>
    </message>
    <message>
        <source>, %1 encoding</source>
        <translation>、符号化 %1 スレッド</translation>
    </message>
    <message>
        <source> (%1 of the cores)</source>
        <translation> (コア %1 個)</translation>
    </message>
    <message>
        <source> (--jobs)</source>
        <translation> (--jobs)</translation>
    </message>
    <message>
        <source>, in stamp order</source>
        <translation>、タイムスタンプ順</translation>
    </message>
    <message>
        <source>, each writer taking whole minutes</source>
        <translation>、各書き手が1分単位で受け持つ</translation>
    </message>
    <message>
        <source>, each writer taking whole hours</source>
        <translation>、各書き手が1時間単位で受け持つ</translation>
    </message>
    <message>
        <source>, each writer taking whole days</source>
        <translation>、各書き手が1日単位で受け持つ</translation>
    </message>
    <message>
        <source>invalid URL &apos;&apos; for &apos;--upload&apos;</source>
        <translation>&apos;--upload&apos; の URL &apos;&apos; が無効です</translation>
    </message>
    <message>
        <source>invalid mode &apos;%1&apos; for &apos;--upload-mode&apos; (rename or straight)</source>
        <translation>&apos;--upload-mode&apos; のモード &apos;%1&apos; が無効です (rename または straight)</translation>
    </message>
    <message>
        <source>&apos;--%1&apos; is for uploads (--upload=URL)</source>
        <translation>&apos;--%1&apos; はアップロードのためのものです (--upload=URL)</translation>
    </message>
    <message>
        <source>&apos;--output&apos; and &apos;--upload&apos; name two places for the frames: give one</source>
        <translation>&apos;--output&apos; と &apos;--upload&apos; が画像の置き場所を2つ指定しています: どちらか1つにしてください</translation>
    </message>
    <message>
        <source>&apos;--mtime=stamp&apos; cannot set a server&apos;s file times</source>
        <translation>&apos;--mtime=stamp&apos; ではサーバーのファイル時刻を設定できません</translation>
    </message>
</context>
<context>
    <name>dayframes</name>
    <message>
        <source>無茶だ、やめろ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1bit画像:1枚あたり%2KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>枚の合計サイズ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ハードディスクの残:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存先:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>そんなアホな時間設定があるかい</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本当にやる?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイル &quot;%1&quot; (&quot;%2&quot; はシンボリックリンクです) を作成できません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイル &quot;%1&quot; (&quot;%2&quot; は実行中に移動されました) を作成できません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ファイル &quot;%1&quot; (%2) を作成できません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ストリームへの書き込みエラー</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>320X240の</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24bit画像:1枚あたり226KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>32bit画像:1枚あたり301KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>640X480の</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24bit画像:1枚あたり901KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>32bit画像:1枚あたり1201KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>システム リソースが足りません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Canvas に対する描画ができません</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1GB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>スレッドを開始できません (%1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>

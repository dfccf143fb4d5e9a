<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<!-- The Japanese of the help's option texts, as the option table makes them (their figures
     filled in). Not updated by lupdate: a text changed in the table falls back to its English. -->
<context>
    <name>cli</name>
    <message>
        <source>date of the frames (default: today)</source>
        <translation>画像の日付 (既定: 今日)</translation>
    </message>
    <message>
        <source>that many dates from --date, 1 to 366 (default 1)</source>
        <translation>--date から何日分か、1 から 366 (既定 1)</translation>
    </message>
    <message>
        <source>first hour, 0 to 23 (default 0)</source>
        <translation>最初の時、0 から 23 (既定 0)</translation>
    </message>
    <message>
        <source>hour to stop before, 1 to 24 (default 1);
24 is midnight, the default of --live</source>
        <translation>この時の前で止める、1 から 24 (既定 1);
24 は真夜中、--live の既定</translation>
    </message>
    <message>
        <source>seconds between frames, 1 to 15 (default 15)</source>
        <translation>画像の間隔の秒数、1 から 15 (既定 15)</translation>
    </message>
    <message>
        <source>320x240 or 640x480 (default 320x240)</source>
        <translation>320x240 または 640x480 (既定 320x240)</translation>
    </message>
    <message>
        <source>bits per pixel, 24 or 32 (default 24)</source>
        <translation>1 ピクセルのビット数、24 または 32 (既定 24)</translation>
    </message>
    <message>
        <source>folder of the dated tree, made when missing
(default: beside the program; ~/dayframes when
installed system-wide, in /usr/bin)</source>
        <translation>日付ツリーのフォルダ、無ければ作る
(既定: プログラムの隣; システム全体に
/usr/bin へ入れたときは ~/dayframes)</translation>
    </message>
    <message>
        <source>japanese or western: the face of the captions
(default: by the locale, as the window)</source>
        <translation>japanese または western: キャプションの書体
(既定: ロケールによる、ウィンドウと同じ)</translation>
    </message>
    <message>
        <source>record today like a camera: each frame when the
clock reaches it, its name appearing only once whole</source>
        <translation>カメラのように今日を記録する: 時計が
届いた画像から、完全になってから名前が現れる</translation>
    </message>
    <message>
        <source>bmp, jpeg, jpg or png: how each frame is stored
(default bmp, as the window does)</source>
        <translation>bmp、jpeg、jpg または png: 画像の保存形式
(既定 bmp、ウィンドウと同じ)</translation>
    </message>
    <message>
        <source>JPEG quality, 1 to 100 (default 90)</source>
        <translation>JPEG の品質、1 から 100 (既定 90)</translation>
    </message>
    <message>
        <source>420 or 444: JPEG&apos;s colour for each 2 x 2 pixels, as
cameras store it (default), or for every pixel,
so that the 1-pixel grid stays sharp</source>
        <translation>420 または 444: JPEG の色を 2 x 2 ピクセル
ごとに (既定、カメラと同じ)、または1ピクセル
ごとに持ち、1ピクセルの格子をくっきり保つ</translation>
    </message>
    <message>
        <source>writers, each taking whole folders, and threads
that paint and encode JPEG or PNG frames;
1 to 64 (default: from the cores and the format;
--verbose says)</source>
        <translation>書き手 (フォルダ単位で受け持つ) と JPEG や
PNG を描いて符号化するスレッドの数;
1 から 64 (既定: コア数と形式から決める;
--verbose が示す)</translation>
    </message>
    <message>
        <source>each frame&apos;s path under --output: strftime&apos;s %Y %y
%m %d %j %H %M %S %s %z %Z %%, %N or %5N the frame&apos;s
number, &apos;/&apos; between up to 8 folder levels; the
format&apos;s extension added (default: yymmdd/yymmddHH/
yymmddHHMMSS)</source>
        <translation>--output 以下の各画像のパス: strftime の
%Y %y %m %d %j %H %M %S %s %z %Z %%、
%N か %5N は画像の番号、&apos;/&apos; で最大 8 階層;
形式の拡張子が付く (既定: yymmdd/
yymmddHH/yymmddHHMMSS)</translation>
    </message>
    <message>
        <source>portable or any: the bytes --names may put in a
name besides &apos;/&apos; (default portable: A-Z a-z 0-9
. _ -)</source>
        <translation>portable または any: --names が名前に使える
&apos;/&apos; 以外のバイト (既定 portable: A-Z a-z
0-9 . _ -)</translation>
    </message>
    <message>
        <source>stamps, names, captions and file times in UTC, not
the local zone (today, too, is UTC&apos;s)</source>
        <translation>タイムスタンプ、名前、キャプション、ファイル
時刻をローカルではなく UTC で (今日も UTC)</translation>
    </message>
    <message>
        <source>write or stamp: each frame&apos;s file time, the time it
is written (default) or its stamp, in local time</source>
        <translation>write または stamp: 各画像のファイル時刻、
書き込んだ時刻 (既定) かタイムスタンプ (現地時刻)</translation>
    </message>
    <message>
        <source>the camera off in that span of each day, its end
excluded; may be given again</source>
        <translation>毎日その時間帯はカメラを切る、終わりは
含まない; 何度でも指定できる</translation>
    </message>
    <message>
        <source>leave out each frame with a chance of P percent,
0 to 100 (default 0): the same ones for a --seed</source>
        <translation>各画像を P パーセントの確率で抜く、0 から
100 (既定 0): 同じ --seed なら同じ画像</translation>
    </message>
    <message>
        <source>which frames --drop leaves out, 0 to 4294967295
(default 0)</source>
        <translation>--drop が抜く画像を決める、0 から 4294967295
(既定 0)</translation>
    </message>
    <message>
        <source>a CSV row for each stamp: its path, stamp, bytes
and written, off, dropped or skipped (-: stdout);
with --estimate, planned, off or dropped</source>
        <translation>各タイムスタンプの CSV 行: パス、タイムスタンプ、
バイト数と written、off、dropped、skipped
(-: 標準出力); --estimate では planned、
off、dropped</translation>
    </message>
    <message>
        <source>answer the confirmation with yes</source>
        <translation>確認に「はい」と答える</translation>
    </message>
    <message>
        <source>print the summary and write nothing</source>
        <translation>概要を表示して何も書き込まない</translation>
    </message>
    <message>
        <source>say how many writers and encoders the run takes</source>
        <translation>書き手と符号化スレッドの数を示す</translation>
    </message>
    <message>
        <source>show this help</source>
        <translation>このヘルプを表示する</translation>
    </message>
    <message>
        <source>show the version</source>
        <translation>バージョンを表示する</translation>
    </message>
    <message>
        <source>store the frames on a server, under the names
--output would have: ftp://, ftps:// (explicit TLS)
or sftp://host[:port]/folder/; the login from
~/.netrc or DAYFRAMES_UPLOAD_LOGIN=user:password,
SFTP&apos;s key from ~/.ssh; the server&apos;s certificate
or host key verified (~/.ssh/known_hosts); a
server silent for 30 s has stalled</source>
        <translation>画像をサーバーに --output と同じ名前で保存する:
ftp://、ftps:// (明示的 TLS)
または sftp://host[:port]/folder/。ログインは
~/.netrc か DAYFRAMES_UPLOAD_LOGIN=user:password、
SFTP の鍵は ~/.ssh から。サーバーの証明書
またはホスト鍵を検証する (~/.ssh/known_hosts)。
30 秒応答のないサーバーは止まったとみなす</translation>
    </message>
    <message>
        <source>rename: each frame stored under a hidden
temporary name and renamed once whole (default);
straight: stored under its name, where a reader
may see it grow</source>
        <translation>rename: 各画像を隠れた一時的な名前で保存し、
完全になってから名前を変える (既定);
straight: 最初からその名前で保存する。読む側には
大きくなっていく途中が見えることがある</translation>
    </message>
    <message>
        <source>connections kept open, each taking whole
folders as the local writers do, 1 to 16
(default 1)</source>
        <translation>開いたままにする接続の数。各接続はローカルの
書き手と同じくフォルダ単位で受け持つ、1 から 16
(既定 1)</translation>
    </message>
    <message>
        <source>a new connection for every frame, as some
cameras do</source>
        <translation>画像ごとに新しく接続する (一部のカメラと
同じように)</translation>
    </message>
    <message>
        <source>accept a server whose TLS certificate or SSH
host key cannot be verified (a self-signed test
server): whoever is in between may then pose as
it and read the login and the frames</source>
        <translation>TLS 証明書または SSH ホスト鍵を検証できない
サーバーを受け入れる (自己署名のテストサーバー):
その場合、間にいる誰かがサーバーになりすまし、
ログイン情報と画像を読めてしまう</translation>
    </message>
</context>
</TS>

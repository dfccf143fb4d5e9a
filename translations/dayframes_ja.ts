<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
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
    <message>
        <source>Upload to %1: the server&apos;s free space is not known</source>
        <translation>アップロード先 %1:サーバーの空き容量は分かりません</translation>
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
</context>
</TS>

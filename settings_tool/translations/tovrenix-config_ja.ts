<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>CTOVRENIXConfigDlg</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>General</source>
        <translation>全体</translation>
    </message>
    <message>
        <source>Screen mode</source>
        <translation>ウィンドウモード </translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>フルスクリーン</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>ウィンドウ</translation>
    </message>
    <message>
        <source>Physics detail</source>
        <translation>物理演算の細かさ</translation>
    </message>
    <message>
        <source>per frame</source>
        <translation>回/フレーム</translation>
    </message>
    <message>
        <source>Explosion bits</source>
        <translation>爆発エフェクトの数</translation>
    </message>
    <message>
        <source>per blast</source>
        <translation>個</translation>
    </message>
    <message>
        <source>Thick lines</source>
        <translation>線を太く描画</translation>
    </message>
    <message>
        <source>Colour marks</source>
        <translation>色の目印</translation>
    </message>
    <message>
        <source>Music volume</source>
        <translation>音楽の音量</translation>
    </message>
    <message>
        <source>Effects volume</source>
        <translation>効果音の音量</translation>
    </message>
    <message>
        <source>Player 1</source>
        <translation>1P操作</translation>
    </message>
    <message>
        <source>Player 2</source>
        <translation>2P操作</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>操作機器</translation>
    </message>
    <message>
        <source>Cannot save %1:
%2</source>
        <translation>%1 を保存できません:
%2</translation>
    </message>
</context>
</TS>

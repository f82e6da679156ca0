<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>Wording</name>
    <message>
        <source>%1 and %2</source>
        <translation>%1と%2</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1、%2</translation>
    </message>
</context>
<context>
    <name>vellicord::CodeTableModel</name>
    <message>
        <source>Only &quot;.&quot; and &quot;-&quot; are keyed: the other characters of this code are skipped.</source>
        <translation>打鍵されるのは「.」と「-」だけです。この符号のほかの文字は飛ばされます。</translation>
    </message>
</context>
<context>
    <name>vellicord::ListenWindow</name>
    <message>
        <source>Listen</source>
        <translation>受信</translation>
    </message>
    <message>
        <source>&amp;Open recording...</source>
        <translation>録音を開く(&amp;O)...</translation>
    </message>
    <message>
        <source>No recording</source>
        <translation>録音なし</translation>
    </message>
    <message>
        <source>&amp;Wabun (kana)</source>
        <translation>和文(かな)(&amp;W)</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>停止(&amp;T)</translation>
    </message>
    <message>
        <source>Decoding progress</source>
        <translation>解読の進み具合</translation>
    </message>
    <message>
        <source>Following the strongest signal</source>
        <translation>最も強い信号を追跡中</translation>
    </message>
    <message>
        <source>Follow the st&amp;rongest</source>
        <translation>最も強い信号を追う(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Decoded text:</source>
        <translation>解読した文(&amp;D):</translation>
    </message>
    <message>
        <source>Decoded text</source>
        <translation>解読した文</translation>
    </message>
    <message>
        <source>&amp;Copy text</source>
        <translation>文をコピー(&amp;C)</translation>
    </message>
    <message>
        <source>Sa&amp;ve text...</source>
        <translation>文を保存(&amp;V)...</translation>
    </message>
    <message>
        <source>The decoded text is on the clipboard.</source>
        <translation>解読した文をクリップボードに入れました。</translation>
    </message>
    <message>
        <source>Open recording</source>
        <translation>録音を開く</translation>
    </message>
    <message>
        <source>Recordings (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aiff *.aif *.au);;All files (*)</source>
        <translation>録音 (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aiff *.aif *.au);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Decoding...</source>
        <translation>解読中...</translation>
    </message>
    <message>
        <source>Following the signal near %1 Hz</source>
        <translation>%1 Hz 付近の信号を追跡中</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>%1 WPM</source>
        <translation>%1 WPM</translation>
    </message>
    <message>
        <source>SNR %1 in 500 Hz</source>
        <translation>SNR %1 (500 Hz)</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>Decoding: %1 of %2 s</source>
        <translation>解読中: %2 秒中 %1 秒</translation>
    </message>
    <message>
        <source>Decoded</source>
        <translation>解読完了</translation>
    </message>
    <message>
        <source>No Morse was found in the recording.</source>
        <translation>録音にモールスは見つかりませんでした。</translation>
    </message>
    <message>
        <source>The recording is decoded.</source>
        <translation>録音を解読しました。</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Stopped: the text so far is shown.</source>
        <translation>停止しました。ここまでの文を表示しています。</translation>
    </message>
    <message>
        <source>Save decoded text</source>
        <translation>解読した文を保存</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>テキストファイル (*.txt);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Saved %1.</source>
        <translation>%1 を保存しました。</translation>
    </message>
    <message>
        <source>Every si&amp;gnal:</source>
        <translation>すべての信号(&amp;G):</translation>
    </message>
    <message>
        <source>Every signal</source>
        <translation>すべての信号</translation>
    </message>
    <message>
        <source>A signal a row: its pitch, speed, SNR and text; Enter follows it</source>
        <translation>1 行に 1 信号: 音の高さ、速さ、SNR、文。Enter で追跡します</translation>
    </message>
    <message>
        <source>Pitch</source>
        <translation>音の高さ</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速さ</translation>
    </message>
    <message>
        <source>SNR</source>
        <translation>SNR</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文</translation>
    </message>
</context>
<context>
    <name>vellicord::PracticeWindow</name>
    <message numerus="yes">
        <source>; in call(s) %1</source>
        <translation>
            <numerusform>、コールサイン %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; in word(s) %1</source>
        <translation>
            <numerusform>、単語 %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; in over(s) %1</source>
        <translation>
            <numerusform>、送信 %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; in line(s) %1</source>
        <translation>
            <numerusform>、行 %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; in group(s) %1</source>
        <translation>
            <numerusform>、グループ %1</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 sound alike: either copy counts.</source>
        <translation>%1 は同じ音です。どちらで受信しても正解です。</translation>
    </message>
    <message numerus="yes">
        <source>Accuracy %1 % (%n error(s) in %2 characters%3)%4</source>
        <translation>
            <numerusform>正確さ %1 %(%2 文字中 %n 個の誤り%3)%4</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vellicord::SendWindow</name>
    <message numerus="yes">
        <source>Last group: %1 — %2 %&lt;br&gt;This session: %n group(s), %3 characters, %4 %</source>
        <translation>
            <numerusform>直前のグループ: %1 — %2 %&lt;br&gt;この練習: %n グループ、%3 文字、%4 %</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vellicord::TFormMain</name>
    <message>
        <source>&amp;Language</source>
        <translation>言語(&amp;L)</translation>
    </message>
    <message>
        <source>the system&apos;s language</source>
        <translation>システムの言語</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>Vellicord speaks %1 from its next start.</source>
        <translation>次に起動したときから %1 で表示します。</translation>
    </message>
    <message>
        <source>The system&apos;s</source>
        <translation>システムの言語</translation>
    </message>
</context>
<context>
    <name>vellicord::WaterfallChart</name>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>Waterfall</source>
        <translation>ウォーターフォール</translation>
    </message>
    <message>
        <source>Click a signal to follow it, or move the cursor with Left and Right and press Enter</source>
        <translation>信号をクリックすると追跡します。左右キーでカーソルを動かして Enter でも追跡します</translation>
    </message>
    <message>
        <source>No audio yet</source>
        <translation>まだ音がありません</translation>
    </message>
    <message>
        <source>Following %1</source>
        <translation>%1 を追跡中</translation>
    </message>
    <message>
        <source>Following the strongest signal</source>
        <translation>最も強い信号を追跡中</translation>
    </message>
    <message>
        <source>%1; cursor at %2</source>
        <translation>%1、カーソルは %2</translation>
    </message>
    <message>
        <source>%1; no signal stands out</source>
        <translation>%1、目立つ信号はありません</translation>
    </message>
    <message>
        <source>%1; strongest now: %2</source>
        <translation>%1、いま最も強いのは %2</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>%1. Left and Right move the cursor, Enter follows the signal there.</source>
        <translation>%1。左右キーでカーソルが動き、Enter でその信号を追跡します。</translation>
    </message>
</context>
</TS>

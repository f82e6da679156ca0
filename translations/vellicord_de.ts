<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Wording</name>
    <message>
        <source>%1 and %2</source>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
</context>
<context>
    <name>vellicord::CodeTableModel</name>
    <message>
        <source>Only &quot;.&quot; and &quot;-&quot; are keyed: the other characters of this code are skipped.</source>
        <translation>Nur „.“ und „-“ werden getastet: die übrigen Zeichen dieses Codes werden übersprungen.</translation>
    </message>
</context>
<context>
    <name>vellicord::ListenWindow</name>
    <message>
        <source>Listen</source>
        <translation>Zuhören</translation>
    </message>
    <message>
        <source>&amp;Open recording...</source>
        <translation>Aufnahme ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>No recording</source>
        <translation>Keine Aufnahme</translation>
    </message>
    <message>
        <source>&amp;Wabun (kana)</source>
        <translation>&amp;Wabun (Kana)</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>S&amp;topp</translation>
    </message>
    <message>
        <source>Decoding progress</source>
        <translation>Fortschritt der Dekodierung</translation>
    </message>
    <message>
        <source>Following the strongest signal</source>
        <translation>Folgt dem stärksten Signal</translation>
    </message>
    <message>
        <source>Follow the st&amp;rongest</source>
        <translation>Dem st&amp;ärksten folgen</translation>
    </message>
    <message>
        <source>&amp;Decoded text:</source>
        <translation>&amp;Dekodierter Text:</translation>
    </message>
    <message>
        <source>Decoded text</source>
        <translation>Dekodierter Text</translation>
    </message>
    <message>
        <source>&amp;Copy text</source>
        <translation>Text &amp;kopieren</translation>
    </message>
    <message>
        <source>Sa&amp;ve text...</source>
        <translation>Text s&amp;peichern...</translation>
    </message>
    <message>
        <source>The decoded text is on the clipboard.</source>
        <translation>Der dekodierte Text ist in der Zwischenablage.</translation>
    </message>
    <message>
        <source>Open recording</source>
        <translation>Aufnahme öffnen</translation>
    </message>
    <message>
        <source>Recordings (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aiff *.aif *.au);;All files (*)</source>
        <translation>Aufnahmen (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aiff *.aif *.au);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Decoding...</source>
        <translation>Wird dekodiert...</translation>
    </message>
    <message>
        <source>Following the signal near %1 Hz</source>
        <translation>Folgt dem Signal bei %1 Hz</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>%1 WPM</source>
        <translation>%1 WpM</translation>
    </message>
    <message>
        <source>SNR %1 in 500 Hz</source>
        <translation>SNR %1 in 500 Hz</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>Decoding: %1 of %2 s</source>
        <translation>Dekodierung: %1 von %2 s</translation>
    </message>
    <message>
        <source>Decoded</source>
        <translation>Dekodiert</translation>
    </message>
    <message>
        <source>No Morse was found in the recording.</source>
        <translation>In der Aufnahme wurde kein Morse gefunden.</translation>
    </message>
    <message>
        <source>The recording is decoded.</source>
        <translation>Die Aufnahme ist dekodiert.</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Stopped: the text so far is shown.</source>
        <translation>Angehalten: der Text bis hierher wird gezeigt.</translation>
    </message>
    <message>
        <source>Save decoded text</source>
        <translation>Dekodierten Text speichern</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>Textdateien (*.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Saved %1.</source>
        <translation>%1 gespeichert.</translation>
    </message>
    <message>
        <source>Every si&amp;gnal:</source>
        <translation>Jedes Si&amp;gnal:</translation>
    </message>
    <message>
        <source>Every signal</source>
        <translation>Jedes Signal</translation>
    </message>
    <message>
        <source>A signal a row: its pitch, speed, SNR and text; Enter follows it</source>
        <translation>Ein Signal je Zeile: Tonhöhe, Tempo, SNR und Text; Eingabe folgt ihm</translation>
    </message>
    <message>
        <source>Pitch</source>
        <translation>Tonhöhe</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>SNR</source>
        <translation>SNR</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
</context>
<context>
    <name>vellicord::PracticeWindow</name>
    <message numerus="yes">
        <source>; in call(s) %1</source>
        <translation>
            <numerusform>; im Rufzeichen %1</numerusform>
            <numerusform>; in den Rufzeichen %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; in word(s) %1</source>
        <translation>
            <numerusform>; im Wort %1</numerusform>
            <numerusform>; in den Wörtern %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; in over(s) %1</source>
        <translation>
            <numerusform>; im Durchgang %1</numerusform>
            <numerusform>; in den Durchgängen %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; in line(s) %1</source>
        <translation>
            <numerusform>; in Zeile %1</numerusform>
            <numerusform>; in den Zeilen %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; in group(s) %1</source>
        <translation>
            <numerusform>; in Gruppe %1</numerusform>
            <numerusform>; in den Gruppen %1</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 sound alike: either copy counts.</source>
        <translation>%1 klingen gleich: beide Mitschriften zählen.</translation>
    </message>
    <message numerus="yes">
        <source>Accuracy %1 % (%n error(s) in %2 characters%3)%4</source>
        <translation>
            <numerusform>Genauigkeit %1 % (%n Fehler in %2 Zeichen%3)%4</numerusform>
            <numerusform>Genauigkeit %1 % (%n Fehler in %2 Zeichen%3)%4</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vellicord::SendWindow</name>
    <message numerus="yes">
        <source>Last group: %1 — %2 %&lt;br&gt;This session: %n group(s), %3 characters, %4 %</source>
        <translation>
            <numerusform>Letzte Gruppe: %1 — %2 %&lt;br&gt;Diese Sitzung: %n Gruppe, %3 Zeichen, %4 %</numerusform>
            <numerusform>Letzte Gruppe: %1 — %2 %&lt;br&gt;Diese Sitzung: %n Gruppen, %3 Zeichen, %4 %</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>vellicord::TFormMain</name>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Sprache</translation>
    </message>
    <message>
        <source>the system&apos;s language</source>
        <translation>die Sprache des Systems</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Vellicord speaks %1 from its next start.</source>
        <translation>Vellicord spricht ab dem nächsten Start %1.</translation>
    </message>
    <message>
        <source>The system&apos;s</source>
        <translation>Die des Systems</translation>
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
        <translation>Wasserfall</translation>
    </message>
    <message>
        <source>Click a signal to follow it, or move the cursor with Left and Right and press Enter</source>
        <translation>Ein Signal anklicken, um ihm zu folgen, oder den Cursor mit Links und Rechts bewegen und Eingabe drücken</translation>
    </message>
    <message>
        <source>No audio yet</source>
        <translation>Noch kein Ton</translation>
    </message>
    <message>
        <source>Following %1</source>
        <translation>Folgt %1</translation>
    </message>
    <message>
        <source>Following the strongest signal</source>
        <translation>Folgt dem stärksten Signal</translation>
    </message>
    <message>
        <source>%1; cursor at %2</source>
        <translation>%1; Cursor bei %2</translation>
    </message>
    <message>
        <source>%1; no signal stands out</source>
        <translation>%1; kein Signal hebt sich ab</translation>
    </message>
    <message>
        <source>%1; strongest now: %2</source>
        <translation>%1; jetzt am stärksten: %2</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1. Left and Right move the cursor, Enter follows the signal there.</source>
        <translation>%1. Links und Rechts bewegen den Cursor, Eingabe folgt dem Signal dort.</translation>
    </message>
</context>
</TS>

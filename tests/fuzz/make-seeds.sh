#!/bin/sh
# Writes the seed corpus. Texts are written here in UTF-8 and stored in
# Shift_JIS (CP932), as face files and category files are. Run from anywhere.
set -eu
cd "$(dirname "$0")/corpus"

# seed DIR NAME FORMAT [ARGS...]: printf FORMAT, then to CP932.
seed() {
    dir=$1 name=$2
    shift 2
    mkdir -p "$dir"
    # shellcheck disable=SC2059
    printf "$@" | iconv -f UTF-8 -t CP932 > "$dir/$name"
}

# seed_utf8 DIR NAME FORMAT [ARGS...]: printf FORMAT, kept in UTF-8.
seed_utf8() {
    dir=$1 name=$2
    shift 2
    mkdir -p "$dir"
    # shellcheck disable=SC2059
    printf "$@" > "$dir/$name"
}

# seed_utf16 DIR NAME LE|BE|LE-NOMARK|BE-NOMARK FORMAT [ARGS...]: printf
# FORMAT, as UTF-16 after its byte order mark, as Windows writes "Unicode"
# text, or without one.
seed_utf16() {
    dir=$1 name=$2 order=$3
    shift 3
    mkdir -p "$dir"
    case $order in
    LE) mark='\377\376' ;;
    BE) mark='\376\377' ;;
    *) mark='' order=${order%-NOMARK} ;;
    esac
    # shellcheck disable=SC2059
    { printf "$mark"; printf "$@" | iconv -f UTF-8 -t "UTF-16$order"; } > "$dir/$name"
}

# A run of N copies of TEXT.
rep() {
    i=0
    while [ "$i" -lt "$1" ]; do printf '%s' "$2"; i=$((i + 1)); done
}

long_face=$(rep 90 '(・∀・)')   # far more than 256 bytes in CP932
long_wxg=$(rep 60 'ヽ(´ー｀)ノ')

# FuzzParseKaoLine: the first byte picks the format ('I' IME, 'W' WXG,
# 'F' Mozc, '0' none, 'D' "ime", 'L' "wxg", 'T' "IME" with a NUL, '\'
# "WXG ", '@' "mozc"), the rest is one line.
P=FuzzParseKaoLine
seed $P ime-entry 'Iかお\t(・∀・)\t顔文字'
seed $P ime-0x5c 'I表ソ\t(ソ∀能)\\\t顔文字'
seed $P ime-comment 'I;かお\t(・∀・)\t顔文字'
seed $P ime-long 'Iながい\t%s\t顔文字' "$long_face"
seed $P ime-no-tab 'Iよみだけ'
seed $P ime-tabs 'I\t\t\t'
seed $P ime-lf 'I\nかお\t(^_^)\t顔文字'
seed $P ime-empty 'I'
seed $P wxg-entry 'Wかお\t(^o^)/:顔文字'
seed $P wxg-quoted 'Wかお\t"(・∀・):":顔文字'
seed $P wxg-backslash 'Wばんざい\t\\\\(^o^)/\\:\\\\:顔文字'
seed $P wxg-0x5c 'W表\t"ソ(表)能":記号'
seed $P wxg-comment 'W;コメント:顔文字'
seed $P wxg-long 'Wながい\t%s:顔文字' "$long_wxg"
seed $P wxg-lone-quote 'Wかお\t":顔文字'
seed $P no-format '0かお\t(・∀・)\t顔文字'
seed $P lower-ime 'Dかお\t(・∀・)\t顔文字'
seed $P lower-wxg 'Lかお\t(^o^)/:顔文字'
seed $P ime-nul 'Tかお\t(・∀・)\t顔文字'
seed $P wxg-space '\\かお\t(^o^)/:顔文字'
seed_utf8 $P mozc-entry 'Fねこ\t(=^・^=)\t顔文字\t'
seed_utf8 $P mozc-comment-field 'Fかお\t(・∀・)\t顔文字\tコメント'
seed_utf8 $P mozc-hash 'F#かお\t(・∀・)\t顔文字'
seed_utf8 $P mozc-header 'F!Microsoft IME Dictionary Tool'
seed_utf8 $P mozc-starter-row 'F\t\t名詞\t'
seed_utf8 $P mozc-empty-face 'Fかお\t\t顔文字'
seed_utf8 $P mozc-long 'Fながい\t%s\t顔文字' "$long_face"
seed_utf8 $P mozc-lower '@かお\t(・∀・)'

# FuzzLineReader: whole face files.
L=FuzzLineReader
seed $L ime-crlf 'かお\t(・∀・)\t顔文字\r\nにこ\t(^_^)\t顔文字\r\nわらい\t(≧∇≦)\t顔文字\r\n'
seed $L wxg-crlf 'かお\t"(・∀・):":顔文字\r\nばんざい\t\\\\(^o^)/:顔文字\r\n;コメント\r\n'
seed $L cr-only 'かお\t(・∀・)\t顔文字\rにこ\t(^_^)\t顔文字\r'
seed $L lf-only 'かお\t(・∀・)\t顔文字\nにこ\t(^_^)\t顔文字\n'
seed $L mixed 'a\r\n\nb\r\r\nc\n\rd\r\n\r\n\re'
seed $L ctrl-z-end 'かお\t(・∀・)\t顔文字\r\n\032この後は読まれない\r\n'
seed $L ctrl-z-middle 'かお\t(・∀・\032)\t顔文字\r\nにこ\r\n'
seed $L cr-then-ctrl-z 'かお\t(・∀・)\t顔文字\r\032\n'
seed $L long-lines 'ながい\t%s\t顔文字\r\nWXG\t%s:顔文字\r\n' "$long_face" "$long_wxg"
seed $L very-long-line 'ながい\t%s%s%s\t顔文字\r\n' "$long_face" "$long_face" "$long_face"
seed $L no-final-end 'かお\t(・∀・)\t顔文字\r\nにこ\t(^_^)\t顔文字'
seed $L blank-lines '\r\n\r\n\r\n\r\r'
seed $L 0x5c '表\tソ\\能\t顔文字\r\nソ\t表\t記号\r\n'
seed $L leading-lf '\nかお\t(・∀・)\t顔文字\r\n\n\r\n'

# FuzzMozcFile: Mozc face files, UTF-8 or UTF-16 with or without its mark.
M=FuzzMozcFile
seed_utf8 $M lf 'かお\t(・∀・)\t顔文字\t\nねこ〜\t(=^・^=)\t顔文字\tコメント\nねこ～\t(^・ω・^)\t顔文字\t\n'
seed_utf8 $M crlf-mark '\357\273\277# コメント\r\nかお\t(^_^)\t顔文字\r\nかお\t(-_-)\t顔文字\r\n'
seed_utf8 $M mixed-ends 'かお\ta\rかお\tb\r\n\nかお\tc\n\rかお\td'
seed_utf8 $M starter-row '\t\t名詞\t\nかお\t\t名詞\t\nかお\t(・∀・)\t顔文字\t\n'
seed_utf8 $M look-alikes 'ね−こ‖\ta\nね－こ∥\tb\n¢1\tc\n￠1\td\n～\te\n〜\tf\n'
seed_utf8 $M ctrl-z 'かお\t(・\032・)\n\032\nかお\tx\n'
seed_utf8 $M long-face 'ながい\t%s\t顔文字\n' "$long_face"
seed_utf8 $M invalid-utf8 'かお\t\377(\200)\343\n\377\tx\n'
seed_utf16 $M windows-le LE '!Microsoft IME Dictionary Tool\r\n!Version:\r\n\r\nかお\t(^_^)\t顔文字\r\nねこ\t(=^・^=)\t顔文字\r\n'
seed_utf16 $M windows-be BE '!Microsoft IME Dictionary Tool\r\nかお\t(^_^)\t顔文字\r\n𠮷\t(・∀・)\t顔文字\r\n'
seed_utf16 $M nomark-le LE-NOMARK 'ねこ\t(=^・^=)\t顔文字\t\r\nかお\t(^_^)\t顔文字\t\r\n'
seed_utf16 $M nomark-be BE-NOMARK 'かお\t(・∀・)\t顔文字\r\nかお\t(-_-)\t顔文字\r\n'
seed_utf8 $M two-nuls 'a\000b\000c\tかお\t(^_^)\t顔文字\n'

# FuzzIniFile: category files.
I=FuzzIniFile
seed $I generated '[Sections]\r\nその他=\r\n顔=\r\n\r\n[その他]\r\nかお=\r\nにこ=\r\n\r\n[顔]\r\nわらい=\r\n'
seed $I values '[Nikoriba]\r\nBunruiFile=/home/user/bunrui.ini\r\nKaoFile=/home/user/kao.txt\r\nFepKind=IME\r\n'
seed $I empty-keys '[その他]\r\n=\r\n=value\r\nかお=\r\n'
seed $I doubled-keys '[その他]\r\nかお=\r\nかお=1\r\nにこ=\r\nかお=2\r\n'
seed $I doubled-sections '[その他]\r\nかお=\r\n[顔]\r\nにこ=\r\n[その他]\r\nわらい=\r\nかお=\r\n'
seed $I odd-headers '[\r\n[]\r\n=\r\n[a]b\r\nx=\r\n [x]\r\ny=\r\n[[x]]\r\nz=\r\n[a]=b]\r\n'
seed $I comments '[その他]\r\n;かお=\r\n; =\r\nかお=;\r\n;\r\nにこ\r\n'
seed $I lf-only '[Sections]\nその他=\n\n[その他]\nかお=\nにこ=\n'
seed $I cr-only '[Sections]\rその他=\r\r[その他]\rかお=\rにこ=\r'
seed $I no-final-end '[その他]\r\nかお=\r\nにこ='
seed $I keys-before-section 'かお=\r\n;x=1\r\n\r\n[その他]\r\nにこ=\r\n'
seed $I 0x5c '[表]\r\nソ=\r\n能=表\r\n[ソ\\]\r\n表=\r\n'
seed $I header-no-end '[Sections]\r\nその他=\r\n\r\n[その他]'
seed $I mixed-ends '[a]\rk=\n\n[b]\r\n\rk=\r\r\n[a]\nj=\r'

# FuzzFindFace: "IME" face files with what the search must see through:
# kanji whose second byte is a half-width kana, marks that join the kana
# before them, bytes that are no code, a Ctrl-Z.
F=FuzzFindFace
seed $F kana 'か\t(^_^)\t顔文字\r\nカロリー\t㌍\t顔文字\r\nｶﾞ\t(・ω・)\t顔文字\r\nかか\tｶ\t文ｶ\r\n'
seed $F comments ';か\tx\r\nか\r\n\tか\t\r\nぁか\t(^\r\n'
seed_utf8 $F raw-bytes '\202\251\t\205\202\251\t\r\n\225\266\tx\r\n\202\t\266\r\n\032\202\251\tz\r\n'
seed_utf8 $F lead-before-ascii '\202(^_^)\t\212\347\225/\216\232\r\n\203J\203\215'

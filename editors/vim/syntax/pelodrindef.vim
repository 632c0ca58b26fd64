" PELODRIN.DEF: comments, texts, integers and flags, and what def2cfg
" rejects as far as the shape of a line tells it. Which field a line holds
" depends on the lines before it, which a syntax file cannot count: a value
" that is no integer or flag is shown as a text.
if exists('b:current_syntax')
  finish
endif

" Later items win where several start at the same place.
syntax match pelodrindefText /^[^;]*[^; \t]/
syntax match pelodrindefNumber /^ *[+-]\=\(\d\+\|\$\x\+\)\ze[ \t]*\(;\|$\)/
syntax match pelodrindefFlag /^\c\(true\|false\)\ze[ \t]*\(;\|$\)/

" A flag after a blank, an integer after a tab (only spaces are skipped), a
" lone sign or $, and one word that starts like an integer and is none.
syntax match pelodrindefError /^[ \t]\+\c\(true\|false\)\ze[ \t]*\(;\|$\)/
syntax match pelodrindefError /^ *\t[ \t]*[+-]\=\(\d\+\|\$\x\+\)\ze[ \t]*\(;\|$\)/
syntax match pelodrindefError /^ *\([+-]\$\=\|\$\)\ze[ \t]*\(;\|$\)/
syntax match pelodrindefError /^ *[+-]\=\(\d\+[^0-9 \t;]\|\$\x*[^0-9A-Fa-f \t;]\)[^ \t;]*\ze[ \t]*\(;\|$\)/

syntax match pelodrindefComment /;.*$/ contains=@Spell

" def2cfg reads the first 80 bytes of a line, and nothing after a Ctrl-Z. A
" Shift-JIS byte is one screen cell (a double-byte character two, a
" half-width katakana one), so the bytes are counted as virtual columns; a
" double-byte character whose second byte is the 81st is ignored with it.
" (A tab is one byte but several cells: after one the mark comes early.)
syntax match pelodrindefIgnored /\%>80v.\+\|\%80v.\%>81v.*/ containedin=ALL
syntax region pelodrindefIgnored start=/\%x1a/ end=/\%$/ containedin=ALL

highlight default link pelodrindefComment Comment
" String, Number and Boolean all take the colour of Constant in most colour
" schemes that come with Vim; PreProc and Type differ from it, from each
" other and from Comment in all of them that have colours (in 16 colours
" elflord alone gives PreProc the colour of Constant).
highlight default link pelodrindefText PreProc
highlight default link pelodrindefNumber Number
highlight default link pelodrindefFlag Type
highlight default link pelodrindefError Error
highlight default link pelodrindefIgnored NonText

let b:current_syntax = 'pelodrindef'

" :make runs defcheck on the file; :copen lists what it found, :cnext goes
" from one to the next. Errors, warnings and notes keep their kinds, and the
" message keeps the stable code that ends it ("[letter-o-for-zero]").
" defcheck's columns count the file's bytes: a Shift-JIS byte is one screen
" cell (a double-byte character two, a half-width katakana one), so the
" column is taken as a virtual column (%v), which lands on the character
" that the byte starts in whatever encoding Vim holds the buffer.
if exists('current_compiler')
  finish
endif
let current_compiler = 'defcheck'

CompilerSet makeprg=defcheck\ --\ %:S
CompilerSet errorformat=%f:%l:%v:\ %trror:\ %m,%f:%l:%v:\ %tarning:\ %m,%f:%l:%v:\ %tote:\ %m,%-G%.%#

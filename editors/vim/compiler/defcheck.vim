" :make runs defcheck on the file; :copen lists what it found, :cnext goes
" from one to the next. Errors, warnings and notes keep their kinds.
if exists('current_compiler')
  finish
endif
let current_compiler = 'defcheck'

CompilerSet makeprg=defcheck\ --\ %:S
CompilerSet errorformat=%f:%l:%c:\ %trror:\ %m,%f:%l:%c:\ %tarning:\ %m,%f:%l:%c:\ %tote:\ %m,%-G%.%#

" PELODRIN.DEF, in any letter case, and other .def files whose first values
" have the shape of an entry: a text, an integer, two flags, two integers.
" The file is read as Shift-JIS (code page 932) with CR LF line ends. The
" filetype is set outright: Vim takes other .def files for Modula-2.

function! s:LooksLikeEntries(file) abort
  if a:file =~? '\(^\|[/\\]\)pelodrin\.def$'
    return 1
  endif
  if !filereadable(a:file)
    return 0
  endif
  let l:values = []
  for l:line in readfile(a:file, 'b', 60)
    let l:value = substitute(substitute(l:line, '\r$', '', ''), '[ \t]*\(;.*\)\=$', '', '')
    if l:value !=# ''
      call add(l:values, l:value)
    endif
    if len(l:values) == 6
      break
    endif
  endfor
  let l:integer = '^ *[+-]\=\(\d\+\|\$\x\+\)$'
  let l:flag = '^\c\(true\|false\)$'
  return len(l:values) == 6 && l:values[1] =~# l:integer && l:values[2] =~# l:flag
        \ && l:values[3] =~# l:flag && l:values[4] =~# l:integer && l:values[5] =~# l:integer
endfunction

" The encodings and line ends are settled as the file is read, so they are
" set before the read and given back after it.
function! s:BeforeRead(file) abort
  let b:pelodrindef = s:LooksLikeEntries(a:file)
  if b:pelodrindef
    let s:saved = [&fileencodings, &fileformats]
    set fileencodings=cp932,utf-8,latin1 fileformats=dos,unix,mac
  endif
endfunction

function! s:AfterRead() abort
  if exists('s:saved')
    let [&fileencodings, &fileformats] = s:saved
    unlet s:saved
  endif
  if get(b:, 'pelodrindef', 0)
    set filetype=pelodrindef
  endif
endfunction

function! s:NewFile(file) abort
  if a:file =~? '\(^\|[/\\]\)pelodrin\.def$'
    setlocal fileencoding=cp932 fileformat=dos
    set filetype=pelodrindef
  endif
endfunction

autocmd BufReadPre *.[Dd][Ee][Ff] call s:BeforeRead(expand('<afile>'))
autocmd BufReadPost *.[Dd][Ee][Ff] call s:AfterRead()
autocmd BufNewFile *.[Dd][Ee][Ff] call s:NewFile(expand('<afile>'))

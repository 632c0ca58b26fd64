" PELODRIN.DEF: saved as it was read, Shift-JIS with CR LF, and checked by
" defcheck with :make.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

" No line end is added where the file had none, and ; starts a comment.
setlocal nofixendofline
setlocal comments=:; commentstring=;\ %s
compiler defcheck

" def2cfg ends lines at CR only, and the CFG file holds Shift-JIS texts.
function! s:BeforeWrite() abort
  if &l:fileformat ==# 'unix'
    " Lines that did end in CR LF among LF ones keep their CR as a last byte.
    let l:view = winsaveview()
    silent! keepjumps keeppatterns %substitute/\r$//e
    call winrestview(l:view)
    setlocal fileformat=dos
    echomsg expand('%:t') . ': LF line ends written as CR LF, which def2cfg needs'
  endif
  if &l:fileencoding ==# 'utf-8'
    setlocal fileencoding=cp932
    echomsg expand('%:t') . ': UTF-8 written as Shift-JIS, which the CFG file needs'
  endif
endfunction

augroup pelodrindef_write
  autocmd! * <buffer>
  autocmd BufWritePre <buffer> call s:BeforeWrite()
augroup END

let b:undo_ftplugin = 'setlocal fixendofline< comments< commentstring< makeprg< errorformat<'
      \ . ' | execute "autocmd! pelodrindef_write * <buffer>"'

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

" Each value line's field after it, as defcheck --fields names it from the
" text as it would be saved, with what def2cfg stores where that is not
" what is written: Vim 9's text properties, Neovim's extmarks. They stand
" past the line's end, so that the columns :make lists stay on their
" characters. Off with g:pelodrin_fields = 0, and in a Neovim whose defcheck
" language server shows them as inlay hints.
function! s:FieldsShown() abort
  if !get(g:, 'pelodrin_fields', 1) || !executable('defcheck') || !(has('nvim') || has('patch-9.0.0121'))
    return 0
  endif
  return !has('nvim-0.10') || luaeval('#vim.lsp.get_clients({ bufnr = 0, name = "defcheck" }) == 0')
endfunction

" The Shift-JIS bytes of the buffer, as it would be written.
function! s:SavedBytes() abort
  let l:end = &l:fileformat ==# 'dos' ? "\r\n" : &l:fileformat ==# 'mac' ? "\r" : "\n"
  let l:text = join(getline(1, '$'), l:end) . (&l:endofline ? l:end : '')
  return &encoding ==# 'cp932' ? l:text : iconv(l:text, &encoding, 'cp932')
endfunction

" The labels of each line defcheck names, by line.
function! s:Labels() abort
  let l:labels = {}
  for l:hint in systemlist('defcheck --fields --def -', s:SavedBytes())
    let l:part = matchlist(l:hint, '^-:\(\d\+\):\d\+: \(before\|after\): \(.*\)$')
    if empty(l:part)
      continue
    elseif !has_key(l:labels, l:part[1])
      let l:labels[l:part[1]] = []
    endif
    call add(l:labels[l:part[1]], l:part[3])
  endfor
  return l:labels
endfunction

function! s:ShowFields() abort
  if has('nvim')
    let l:namespace = nvim_create_namespace('pelodrin_fields')
    call nvim_buf_clear_namespace(0, l:namespace, 0, -1)
  elseif has('patch-9.0.0121')
    if empty(prop_type_get('pelodrin_field', {'bufnr': bufnr('')}))
      call prop_type_add('pelodrin_field', {'bufnr': bufnr(''), 'highlight': 'Comment'})
    endif
    call prop_remove({'type': 'pelodrin_field', 'bufnr': bufnr(''), 'all': 1})
  endif
  if !s:FieldsShown()
    return
  endif
  for [l:line, l:labels] in items(s:Labels())
    if str2nr(l:line) > line('$')
      continue
    elseif has('nvim')
      call nvim_buf_set_extmark(0, l:namespace, str2nr(l:line) - 1, 0, {'virt_text': [['  ' . join(l:labels, '  '), 'Comment']]})
    else
      call prop_add(str2nr(l:line), 0, {'type': 'pelodrin_field', 'text': join(l:labels, '  '),
            \ 'text_align': 'after', 'text_padding_left': 2, 'text_wrap': 'wrap'})
    endif
  endfor
endfunction

augroup pelodrindef_fields
  autocmd! * <buffer>
  autocmd BufWinEnter,BufWritePost,InsertLeave,TextChanged <buffer> call s:ShowFields()
augroup END
call s:ShowFields()

let b:undo_ftplugin = 'setlocal fixendofline< comments< commentstring< makeprg< errorformat<'
      \ . ' | execute "autocmd! pelodrindef_write * <buffer>"'
      \ . ' | execute "autocmd! pelodrindef_fields * <buffer>"'

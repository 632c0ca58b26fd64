# The install layout and the packages: the Windows release archive (ZIP)
# and, elsewhere, the Debian package, as CPack makes them. Included from the
# top of the tree: the paths below are the tree's and its build's.
include(GNUInstallDirs)
set(manual_pages def2cfg cfg2def defcheck)
if(WIN32)
  # The release archive: the programs, a README of its own, the manual pages
  # as text, the licence, the example and the Vim files.
  find_program(GROFF groff REQUIRED)
  foreach(page ${manual_pages})
    add_custom_command(OUTPUT ${page}.txt
      COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DPAGE=${CMAKE_CURRENT_SOURCE_DIR}/man/${page}.1
        -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/${page}.txt -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/man_text.cmake
      DEPENDS man/${page}.1 cmake/man_text.cmake VERBATIM)
    list(APPEND manual_texts ${CMAKE_CURRENT_BINARY_DIR}/${page}.txt)
  endforeach()
  # The Japanese pages in Shift-JIS, as Notepad on a Japanese system reads them.
  foreach(page ${manual_pages})
    add_custom_command(OUTPUT ${page}.ja.txt
      COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DPAGE=${CMAKE_CURRENT_SOURCE_DIR}/man/ja/${page}.1
        -DSJIS=ON -DPYTHON=${Python3_EXECUTABLE} -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/${page}.ja.txt
        -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/man_text.cmake
      DEPENDS man/ja/${page}.1 cmake/man_text.cmake VERBATIM)
    list(APPEND manual_texts ${CMAKE_CURRENT_BINARY_DIR}/${page}.ja.txt)
  endforeach()
  add_custom_target(manual_texts ALL DEPENDS ${manual_texts})
  install(TARGETS def2cfg cfg2def defcheck RUNTIME DESTINATION .)
  # The VS Code extension with defcheck.exe inside, at the archive's top,
  # where one was packed (editors/vscode/scripts/package.sh) by the time the
  # archive is made: by default the one the README builds, in build/vsix.
  set(PELODRIN_VSIX ${CMAKE_CURRENT_SOURCE_DIR}/build/vsix/pelodrin-defcheck-win32-x64-${PROJECT_VERSION}.vsix
    CACHE FILEPATH "the Windows .vsix of the VS Code extension, for the archive")
  get_filename_component(vsix_name ${PELODRIN_VSIX} NAME)
  install(FILES ${PELODRIN_VSIX} DESTINATION . OPTIONAL)
  # Each README twice, with and without the .vsix's line; the install takes
  # the one that fits. The Japanese one, written in UTF-8, goes in Shift-JIS.
  string(REPEAT " " 45 indent)
  set(vsix_entry_en "    ${vsix_name}   VS Code support for PELODRIN.DEF\r\n${indent}(defcheck.exe inside); install it\r\n${indent}with code --install-extension\r\n${indent}followed by the file's name\r\n")
  string(REPEAT " " 25 indent_ja)
  set(vsix_entry_ja "    ${vsix_name}\r\n${indent_ja}VS Code の拡張（defcheck.exe 入り）:\r\n${indent_ja}code --install-extension の後にこの\r\n${indent_ja}ファイルの名前を付けてインストールします\r\n")
  set(archive_dir ${CMAKE_CURRENT_BINARY_DIR}/archive)
  foreach(form with without)
    foreach(lang en ja)
      set(archive_vsix_entry "")
      if(form STREQUAL "with")
        set(archive_vsix_entry "${vsix_entry_${lang}}")
      endif()
      set(readme packaging/README.txt ${archive_dir}/${form}/README.txt)
      if(lang STREQUAL "ja")
        set(readme packaging/README.ja.txt ${archive_dir}/${form}/README.ja.utf8)
      endif()
      configure_file(${readme} @ONLY NEWLINE_STYLE CRLF)
    endforeach()
    add_custom_command(OUTPUT ${archive_dir}/${form}/README.ja.txt
      COMMAND ${Python3_EXECUTABLE} -c
        "import sys; open(sys.argv[2], 'wb').write(open(sys.argv[1], 'rb').read().decode('utf-8').encode('cp932'))"
        ${archive_dir}/${form}/README.ja.utf8 ${archive_dir}/${form}/README.ja.txt
      DEPENDS ${archive_dir}/${form}/README.ja.utf8 VERBATIM)
    list(APPEND archive_readmes ${archive_dir}/${form}/README.ja.txt)
  endforeach()
  add_custom_target(archive_readmes ALL DEPENDS ${archive_readmes})
  install(CODE "
    set(form without)
    if(EXISTS \"${PELODRIN_VSIX}\")
      set(form with)
    endif()
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}\" TYPE FILE
      FILES \"${archive_dir}/\${form}/README.txt\" \"${archive_dir}/\${form}/README.ja.txt\")")
  configure_file(LICENSE ${archive_dir}/LICENSE @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${archive_dir}/LICENSE ${manual_texts} DESTINATION .)
  install(FILES examples/PELODRIN.DEF DESTINATION examples)
  install(DIRECTORY editors/vim/ DESTINATION vimfiles)
  if(PELODRIN_WEB_PAGE)
    install(FILES ${PELODRIN_WEB_PAGE} DESTINATION web)
  endif()
  set(CPACK_GENERATOR ZIP)
else()
  # Manual pages, the changelog and the README compressed, as Debian has them.
  find_program(GZIP gzip REQUIRED)
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/pelodrin-tools)
  foreach(source IN LISTS manual_pages ITEMS changelog README.md README.ja.md)
    if(source STREQUAL "changelog")
      set(input ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
      set(output ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
    elseif(source MATCHES "^README")
      set(input ${CMAKE_CURRENT_SOURCE_DIR}/${source})
      set(output ${CMAKE_CURRENT_BINARY_DIR}/${source}.gz)
    else()
      set(input ${CMAKE_CURRENT_SOURCE_DIR}/man/${source}.1)
      set(output ${CMAKE_CURRENT_BINARY_DIR}/${source}.1.gz)
      list(APPEND compressed_pages ${output})
    endif()
    add_custom_command(OUTPUT ${output}
      COMMAND ${GZIP} -9 -n -c ${input} > ${output}
      DEPENDS ${input} VERBATIM)
    list(APPEND compressed ${output})
  endforeach()
  # The Japanese pages, under the language's own folder.
  foreach(page ${manual_pages})
    set(output ${CMAKE_CURRENT_BINARY_DIR}/ja/${page}.1.gz)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/ja
      COMMAND ${GZIP} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/man/ja/${page}.1 > ${output}
      DEPENDS man/ja/${page}.1 VERBATIM)
    list(APPEND compressed ${output})
    list(APPEND japanese_pages ${output})
  endforeach()
  # The user documents the README links to, compressed beside it.
  foreach(document checking choices editors page team)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/docs/${document}.md.gz)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/docs
      COMMAND ${GZIP} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/docs/${document}.md > ${output}
      DEPENDS docs/${document}.md VERBATIM)
    list(APPEND compressed ${output})
    list(APPEND user_documents ${output})
  endforeach()
  add_custom_target(compressed_docs ALL DEPENDS ${compressed})
  install(TARGETS def2cfg cfg2def defcheck RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The C runtime's objects bring a compiler-version note of their own.
  if(CMAKE_OBJCOPY)
    foreach(program def2cfg cfg2def defcheck)
      install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" COMMAND_ERROR_IS_FATAL ANY)")
    endforeach()
  endif()
  install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${japanese_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
  install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz ${CMAKE_CURRENT_BINARY_DIR}/README.md.gz
    ${CMAKE_CURRENT_BINARY_DIR}/README.ja.md.gz DESTINATION ${doc_dir})
  install(FILES ${user_documents} DESTINATION ${doc_dir}/docs)
  install(FILES examples/PELODRIN.DEF DESTINATION ${doc_dir}/examples)
  # Under the prefix /usr (the Debian package) this is where Debian's Vim
  # finds runtime files for every user; under another prefix the README
  # tells what to add to the runtime path.
  install(DIRECTORY editors/vim/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles)
  if(PELODRIN_WEB_PAGE)
    install(FILES ${PELODRIN_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/pelodrin-tools/web)
  endif()
endif()

set(CPACK_PACKAGE_NAME pelodrin-tools)
set(CPACK_PACKAGE_VENDOR "the pelodrin-tools authors")
set(CPACK_PACKAGE_CONTACT "The pelodrin-tools authors <pelodrin-tools@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert PELODRIN.DEF text files to PELODRIN.CFG and back")
set(CPACK_PACKAGE_DESCRIPTION "def2cfg compiles the editable text file PELODRIN.DEF into the binary
file PELODRIN.CFG of packed 49-byte entries, checking every number and
flag and naming the first bad line; cfg2def lists a PELODRIN.CFG as a
new PELODRIN.DEF. Both work byte for byte, Shift-JIS texts included.
.
defcheck reads either file by the same rules and lists every problem,
in the form editors understand, before anything is overwritten. Vim
support keeps the file's Shift-JIS and CR LF line ends.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

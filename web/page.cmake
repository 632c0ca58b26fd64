# The page in the browser: the converters' rules and defcheck's checks
# compiled to WebAssembly with clang's wasm32-wasi target (Debian's clang,
# wasi-libc and libc++-dev-wasm32), inlined with its script and style into
# one HTML file. Without that toolchain the rest builds and the page is
# skipped.
find_program(PELODRIN_WASM_CXX NAMES clang++-14 clang++ DOC "clang++ with the wasm32-wasi target")
set(PELODRIN_WEB_PAGE "")
if(NOT PELODRIN_WASM_CXX OR (CMAKE_CROSSCOMPILING AND NOT WIN32) OR PELODRIN_SANITIZED OR PELODRIN_FUZZ)
  message(STATUS "The web page is skipped: no clang++ for wasm32-wasi")
  return()
endif()
set(probe ${PROJECT_BINARY_DIR}/web/probe.cpp)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/web)
file(WRITE ${probe} "#include <string>\nint Probe() { return static_cast<int>(std::string(\"wasm\").size()); }\n")
execute_process(COMMAND ${PELODRIN_WASM_CXX} --target=wasm32-wasi -std=c++20 -fno-exceptions -mexec-model=reactor
    ${probe} -o ${PROJECT_BINARY_DIR}/web/probe.wasm
  RESULT_VARIABLE probe_failed OUTPUT_QUIET ERROR_QUIET)
if(probe_failed)
  message(STATUS "The web page is skipped: ${PELODRIN_WASM_CXX} cannot build for wasm32-wasi (Debian: wasi-libc libc++-dev-wasm32 libclang-rt-14-dev-wasm32)")
  return()
endif()

# The rooms' sources, as their libraries list them, compiled for the
# browser: the OS layer is the browser's own.
set(sources ${PROJECT_SOURCE_DIR}/common/os_wasm.cpp)
foreach(library pelodrin_common defcheck_check defcheck_messages defcheck_machine_json defcheck_page_printer)
  get_target_property(library_dir ${library} SOURCE_DIR)
  get_target_property(library_sources ${library} SOURCES)
  foreach(source ${library_sources})
    if(NOT source MATCHES "^os_")
      list(APPEND sources ${library_dir}/${source})
    endif()
  endforeach()
endforeach()
list(APPEND sources ${PROJECT_SOURCE_DIR}/web/page.cpp)
# nlohmann/json's headers alone, so that no other header of the host comes
# before the browser's own; the browser has no file system for them to
# name. The module imports nothing but the page's own functions: no
# assertion writes to a standard error it has not, and the C library's
# printf is the one that formats long doubles, as the other writes a
# message there.
find_path(NLOHMANN_JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${NLOHMANN_JSON_HEADERS}/nlohmann DESTINATION ${PROJECT_BINARY_DIR}/web/json-headers)
file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/common/*.h ${PROJECT_SOURCE_DIR}/defcheck/*/*.h)
set(module ${PROJECT_BINARY_DIR}/web/page.wasm)
add_custom_command(OUTPUT ${module}
  COMMAND ${PELODRIN_WASM_CXX} --target=wasm32-wasi -std=c++20 -O2 -fno-exceptions -mexec-model=reactor
    -Wall -Wextra -Wpedantic -Werror
    -I${PROJECT_SOURCE_DIR}/common -I${PROJECT_SOURCE_DIR}/defcheck/check -I${PROJECT_SOURCE_DIR}/defcheck/messages
    -I${PROJECT_BINARY_DIR}/generated -isystem ${PROJECT_BINARY_DIR}/web/json-headers
    -DNDEBUG -DJSON_HAS_FILESYSTEM=0 -DJSON_HAS_EXPERIMENTAL_FILESYSTEM=0
    ${sources} -lc-printscan-long-double -Wl,--strip-all -o ${module}
  DEPENDS ${sources} ${headers} ${message_table} VERBATIM)
set(page ${PROJECT_BINARY_DIR}/web/index.html)
# The page's scripts, one job each, in the order they are put together.
set(scripts texts.js sjis.js module.js lines.js list.js table.js cell_edit.js row_edits.js save_report.js history.js page.js)
list(TRANSFORM scripts PREPEND ${PROJECT_SOURCE_DIR}/web/)
add_custom_command(OUTPUT ${page}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/web/build_page.py
    ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/web/page.css ${module} ${page} ${scripts}
  DEPENDS ${PROJECT_SOURCE_DIR}/web/build_page.py ${PROJECT_SOURCE_DIR}/web/index.html
    ${PROJECT_SOURCE_DIR}/web/page.css ${module} ${scripts} VERBATIM)
add_custom_target(web_page ALL DEPENDS ${page})
set(PELODRIN_WEB_PAGE ${page})

# Installs the build into a fresh PREFIX, as `cmake --install` does for a user, and checks that
# the tree holds the installed files and nothing else, and what ties them together.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/installed_files.cmake)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT found)
kerravel_compare_files("${PREFIX}" "${found}")

# The programs run from the tree, and the editor finds the manual where it looks for it.
execute_process(COMMAND ${PREFIX}/bin/kerravel-cli --version OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT output STREQUAL "kerravel-cli ${VERSION}\n")
  message(SEND_ERROR "the installed kerravel-cli answers '${output}'")
endif()
if(NOT EXISTS ${PREFIX}/bin/${DOCS_FROM_PROGRAM}/kerravel.html)
  message(SEND_ERROR "Help looks for the manual in bin/${DOCS_FROM_PROGRAM}, where it is not")
endif()
foreach(file IN LISTS MANUAL_FILES)
  get_filename_component(name ${file} NAME)
  file(SHA256 ${file} source)
  file(SHA256 ${PREFIX}/share/doc/kerravel/${name} installed)
  if(NOT installed STREQUAL source)
    message(SEND_ERROR "the installed ${name} is not the one in docs/")
  endif()
endforeach()

# Each PNG is the size its folder names.
foreach(size IN LISTS kerravel_icon_sizes)
  set(png ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${kerravel_id}.png)
  file(READ ${png} signature LIMIT 8 HEX)
  file(READ ${png} dimensions OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${dimensions}" 0 8 width)
  string(SUBSTRING "${dimensions}" 8 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(SEND_ERROR "${png} is not a ${size} x ${size} PNG (${signature}, ${width} x ${height})")
  endif()
endforeach()

# The desktop entry starts the installed editor with the file, shows the icon, opens the file type.
file(STRINGS ${PREFIX}/share/applications/${kerravel_id}.desktop entry)
file(READ ${PREFIX}/share/mime/packages/${kerravel_id}.xml types)
string(REGEX MATCH "<mime-type type=\"([^\"]+)\"" found "${types}")
foreach(line "Exec=kerravel %f" "Icon=${kerravel_id}" "MimeType=${CMAKE_MATCH_1};")
  if(NOT line IN_LIST entry)
    message(SEND_ERROR "the desktop entry has no line '${line}'")
  endif()
endforeach()

# The catalogue describes this version, launches the entry and names the licence; the man pages are
# of this version.
file(READ ${PREFIX}/share/metainfo/${kerravel_id}.metainfo.xml metainfo)
foreach(part "<release version=\"${VERSION}\"" "<launchable type=\"desktop-id\">${kerravel_id}.desktop</launchable>"
             "<project_license>${LICENSE}</project_license>")
  string(FIND "${metainfo}" "${part}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "the metainfo has no ${part}")
  endif()
endforeach()
foreach(page kerravel kerravel-cli)
  execute_process(COMMAND ${GZIP} --decompress --stdout ${PREFIX}/share/man/man1/${page}.1.gz OUTPUT_VARIABLE text)
  string(REGEX MATCH "^[^\n]*" heading "${text}")
  string(FIND "${heading}" "\"Kerravel ${VERSION}\"" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${page}.1.gz is not of version ${VERSION}: ${heading}")
  endif()
endforeach()

# The changelog's latest entry is this version; the copyright file, in Debian's machine-readable
# form, gives the catalogue's licence.
execute_process(COMMAND ${GZIP} --decompress --stdout ${PREFIX}/share/doc/kerravel/changelog.gz OUTPUT_VARIABLE changelog)
if(NOT changelog MATCHES "^kerravel \\(${VERSION}\\) [a-z]+; urgency=[a-z]+\n")
  string(REGEX MATCH "^[^\n]*" latest "${changelog}")
  message(SEND_ERROR "the changelog's latest entry is not of version ${VERSION}: ${latest}")
endif()
file(READ ${PREFIX}/share/doc/kerravel/copyright copyright)
foreach(pattern "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                "\n\nFiles: \\*\nCopyright: [^\n]+\nLicense: ${LICENSE}\n" "\n\nLicense: ${LICENSE}\n ")
  if(NOT copyright MATCHES "${pattern}")
    message(SEND_ERROR "the copyright file does not match '${pattern}':\n${copyright}")
  endif()
endforeach()

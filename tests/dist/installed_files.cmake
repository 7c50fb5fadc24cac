# The files of an installed Kerravel, relative to the prefix, sorted: `kerravel_installed_files`.
# MANUAL_FILES names the manual and the pictures beside it in docs/.
set(kerravel_id org.example.Kerravel)
set(kerravel_installed_files
  bin/kerravel
  bin/kerravel-cli
  libexec/kerravel/kerravel-cli-qt
  share/applications/${kerravel_id}.desktop
  share/bash-completion/completions/kerravel-cli
  share/doc/kerravel/changelog.gz
  share/doc/kerravel/copyright
  share/doc/kerravel/kerravel.html
  share/icons/hicolor/scalable/apps/${kerravel_id}.svg
  share/man/man1/kerravel.1.gz
  share/man/man1/kerravel-cli.1.gz
  share/metainfo/${kerravel_id}.metainfo.xml
  share/mime/packages/${kerravel_id}.xml)
set(kerravel_icon_sizes 16 22 24 32 48 64 128 256)
foreach(size IN LISTS kerravel_icon_sizes)
  list(APPEND kerravel_installed_files share/icons/hicolor/${size}x${size}/apps/${kerravel_id}.png)
endforeach()
foreach(file IN LISTS MANUAL_FILES)
  get_filename_component(name ${file} NAME)
  list(APPEND kerravel_installed_files share/doc/kerravel/${name})
endforeach()
list(REMOVE_DUPLICATES kerravel_installed_files)
list(SORT kerravel_installed_files)

# Fails naming what is missing from `found` and what is there that should not be.
function(kerravel_compare_files what found)
  set(missing ${kerravel_installed_files})
  set(extra ${found})
  if(found)
    list(REMOVE_ITEM missing ${found})
  endif()
  list(REMOVE_ITEM extra ${kerravel_installed_files})
  if(missing OR extra)
    list(JOIN missing "\n  " missing)
    list(JOIN extra "\n  " extra)
    message(FATAL_ERROR "${what} is not the installed tree.\nMissing:\n  ${missing}\nNot expected:\n  ${extra}")
  endif()
endfunction()

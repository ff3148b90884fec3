# Run first by every install: records in the build folder (install_folders.txt)
# each folder the install is about to make, with DESTDIR, so that uninstall.sh
# removes only folders an install made, and only once they are empty; and the
# DESTDIR itself (install_destdir.txt), since the install manifest leaves it out. Folders
# recorded by an earlier install that are still there stay recorded, so an
# install over an install changes nothing.
#   PXT_INSTALL_FOLDERS: the folders files go to, relative to the prefix
#   PXT_BUILD_DIR: the build folder, where the record is kept
set(record "${PXT_BUILD_DIR}/install_folders.txt")
set(made "")
if(EXISTS "${record}")
  file(STRINGS "${record}" earlier)
  foreach(folder IN LISTS earlier)
    if(IS_DIRECTORY "${folder}")
      list(APPEND made "${folder}")
    endif()
  endforeach()
endif()
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
foreach(relative IN LISTS PXT_INSTALL_FOLDERS)
  # The folder and each of its parents up to the file system's root.
  set(folder "${root}/${relative}")
  while(NOT IS_DIRECTORY "${folder}")
    list(APPEND made "${folder}")
    get_filename_component(parent "${folder}" DIRECTORY)
    if(parent STREQUAL folder)
      break()
    endif()
    set(folder "${parent}")
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" text)
file(WRITE "${record}" "${text}\n")
file(WRITE "${PXT_BUILD_DIR}/install_destdir.txt" "$ENV{DESTDIR}\n")

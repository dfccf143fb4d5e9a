# Runs at install time: writes dayframes.desktop with the absolute paths of the folder it is
# installed to, so the entry starts the program and shows its icon wherever that folder is.
# (A bare "Exec=dayframes" works only on PATH, "Icon=dayframes" only from an icon theme.)

# The folder as the running system will see it: DESTDIR is only where the files are staged.
get_filename_component(folder "${CMAKE_INSTALL_PREFIX}" ABSOLUTE BASE_DIR "$ENV{PWD}")

# A desktop entry's string values escape the backslash; Exec quotes its argument when it holds a
# reserved character, and inside the quotes escapes " ` $ \ once more; a literal % is %%.
function(entry_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(program "${folder}/dayframes")
if(program MATCHES "[] \t\n\"'\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" program "${program}")
  set(program "\"${program}\"")
endif()
string(REPLACE "%" "%%" program "${program}")
entry_string(DESKTOP_EXEC "${program}")
entry_string(DESKTOP_ICON "${folder}/dayframes.png")
entry_string(path "${folder}")
set(DESKTOP_PATH_LINE "Path=${path}")
set(DESKTOP_WHERE "beside itself")
set(DESKTOP_WHERE_JA "自分のフォルダに")

set(entry "$ENV{DESTDIR}${folder}/dayframes.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/dayframes.desktop.in" "${entry}" @ONLY)

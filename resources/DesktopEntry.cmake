# Run by `cmake --install`: writes the launcher entry with the installed program's path and installs
# it. QUILLMAR_EXE, QUILLMAR_ENTRY_IN, QUILLMAR_ENTRY_WORK and QUILLMAR_ENTRY_DESTINATION come from
# the install step.
if(QUILLMAR_EXE MATCHES "[ \t\"'\\\\`$%]")
  # Quoted as the desktop entry format wants: its reserved characters escaped inside the quotes, and
  # every backslash doubled once more because the value is a string.
  string(REPLACE "\\" "\\\\\\\\" exec "${QUILLMAR_EXE}")
  string(REPLACE "\"" "\\\\\"" exec "${exec}")
  string(REPLACE "`" "\\\\`" exec "${exec}")
  string(REPLACE "$" "\\\\$" exec "${exec}")
  string(REPLACE "%" "%%" exec "${exec}")
  set(QUILLMAR_DESKTOP_EXEC "\"${exec}\"")
else()
  set(QUILLMAR_DESKTOP_EXEC "${QUILLMAR_EXE}")
endif()
configure_file("${QUILLMAR_ENTRY_IN}" "${QUILLMAR_ENTRY_WORK}/org.quillmar.Quillmar.desktop" @ONLY)
file(INSTALL "${QUILLMAR_ENTRY_WORK}/org.quillmar.Quillmar.desktop" DESTINATION "${QUILLMAR_ENTRY_DESTINATION}")

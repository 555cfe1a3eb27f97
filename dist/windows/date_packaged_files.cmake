# Run by CPack before it packs: dates every file it is about to pack SOURCE_DATE_EPOCH (the
# release's commit time), so that the installer and the zip are the same bytes from any build.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    file(GLOB_RECURSE PACKED LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
    execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${PACKED}
        "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
endif()

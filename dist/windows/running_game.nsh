; Read into CPack's NSIS script: before the installer replaces the programs or the uninstaller
; removes them, a running TORVAK is closed (the player is asked first, a silent run closes it), and
; the installer refuses a Windows older than the oldest the programs start on.
!include LogicLib.nsh
!include WinMessages.nsh
!include WinVer.nsh

; Both programs' windows are of this class.
!define TORVAK_WINDOW_CLASS "TORVAK"
; A game is given this many looks, a quarter of a second apart, to close: ten seconds.
!define TORVAK_CLOSE_LOOKS 40
!define TORVAK_LOOK_MILLISECONDS 250
; A game that does not answer its WM_CLOSE within this long is asked again at the next look.
!define TORVAK_ANSWER_MILLISECONDS 1000

; Sets $R0 to 1 when FILE in the install folder is held by a program that runs it: Windows lets no
; one write a running program's file.
!macro TorvakNoteHeld FILE
  ${If} ${FileExists} "$INSTDIR\${FILE}"
    ClearErrors
    FileOpen $R1 "$INSTDIR\${FILE}" a
    ${If} ${Errors}
      StrCpy $R0 1
    ${Else}
      FileClose $R1
    ${EndIf}
  ${EndIf}
!macroend

!macro TorvakCloseRunningGame UN
; Asks every TORVAK window to close, as its own close box would, until no window is left and no
; program's file is held; stops the (un)installation when the player says no or a game stays.
Function ${UN}TorvakCloseRunningGame
  StrCpy $R2 0
  ${Do}
    StrCpy $R0 0
    FindWindow $R3 "${TORVAK_WINDOW_CLASS}"
    ${If} $R3 <> 0
      StrCpy $R0 1
    ${EndIf}
    !insertmacro TorvakEachProgram TorvakNoteHeld
    ${If} $R0 = 0
      Return
    ${EndIf}
    ${If} $R2 = 0
      MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION \
        "TORVAK is running. OK closes it and goes on; Cancel stops here." /SD IDOK IDOK +2
      Abort "TORVAK is running."
    ${ElseIf} $R2 >= ${TORVAK_CLOSE_LOOKS}
      MessageBox MB_OK|MB_ICONSTOP "TORVAK did not close. Close it, then start this again." /SD IDOK
      Abort "TORVAK did not close."
    ${EndIf}
    ${DoWhile} $R3 <> 0
      SendMessage $R3 ${WM_CLOSE} 0 0 /TIMEOUT=${TORVAK_ANSWER_MILLISECONDS}
      FindWindow $R3 "${TORVAK_WINDOW_CLASS}" "" 0 $R3
    ${Loop}
    Sleep ${TORVAK_LOOK_MILLISECONDS}
    IntOp $R2 $R2 + 1
  ${Loop}
FunctionEnd
!macroend
!insertmacro TorvakCloseRunningGame ""
!insertmacro TorvakCloseRunningGame "un."

; The programs import only what Windows 7 has: an older Windows is told so before any file is
; written, and the install folder, which the installer makes before it asks, is taken away again
; when it is empty.
Function TorvakRefuseOldWindows
  ${IfNot} ${AtLeastWin7}
    MessageBox MB_OK|MB_ICONSTOP "TORVAK needs Windows 7 or later." /SD IDOK
    SetOutPath "$TEMP"
    RMDir "$INSTDIR"
    Abort "TORVAK needs Windows 7 or later."
  ${EndIf}
FunctionEnd

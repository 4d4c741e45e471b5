; The Windows installer of the editor and tlktool, built by tools/build-windows-installer.sh
; from the packaged programs: makensis -DVERSION=X -DSTAGE=DIR -DFILES=NSH -DICON=ICO
; -DOUTFILE=EXE (the STAGE holds the ICO as tlkedit.ico too).
; FILES (written by the script) holds the Install and Uninstall macros that put each file
; of STAGE in place and take exactly those away again, so that the uninstaller never
; removes what the user added (a dictionary in the dictionaries folder).
;
; Per user by default, into %LOCALAPPDATA%\Programs\tlkedit, with no administrator rights;
; for all users (Program Files) as a choice on the first page or with /AllUsers. The
; uninstaller keeps the user's settings, journals and word lists unless asked.
; A 64-bit installer: the programs are 64-bit, and so is the Wine that checks it.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!ifndef VERSION
  !error "makensis -DVERSION=... -DSTAGE=... -DFILES=... -DICON=... -DOUTFILE=..."
!endif

!define APP "tlkedit"
!define TITLE "Vardelm TLK editor"
!define PROGID "tlkedit.table"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\tlkedit"

Name "${TITLE}"
OutFile "${OUTFILE}"

; Both modes, per user unless chosen: an administrator is asked to raise the rights only
; for an install for all users.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "tlkedit"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include WordFunc.nsh
!include FileFunc.nsh
!include Sections.nsh
!include x64.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\tlkedit.exe"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${TITLE}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${TITLE} installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "the tlkedit developers"

!include "${FILES}"

; Explorer reads file types again after a change.
!macro NotifyShell
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Section "${TITLE} and tlktool" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro InstallFiles
  ; The folder other Hunspell dictionaries go into, kept when the program is removed
  ; while it holds any of them.
  CreateDirectory "$INSTDIR\dictionaries"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${TITLE}.lnk" "$INSTDIR\tlkedit.exe" "" "$INSTDIR\tlkedit.ico"

  ; The file type: .tlk opens in the editor on a double-click.
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "Vardelm talk table"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\tlkedit.ico"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\tlkedit.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\.tlk" "" "${PROGID}"
  WriteRegStr SHCTX "Software\Classes\.tlk\OpenWithProgids" "${PROGID}" ""
  !insertmacro NotifyShell

  ; Apps & features.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${TITLE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "the tlkedit developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tlkedit.ico"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; tlktool from a command prompt: a folder holding only its launcher goes on the PATH,
; not the program's own folder, whose Qt and runtime DLLs other programs would then find.
!macro PathKey ROOT KEY
  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy ${ROOT} "HKLM"
    StrCpy ${KEY} "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
  ${Else}
    StrCpy ${ROOT} "HKCU"
    StrCpy ${KEY} "Environment"
  ${EndIf}
!macroend

Section /o "tlktool on the PATH (for a command prompt)" SecPath
  CreateDirectory "$INSTDIR\bin"
  FileOpen $0 "$INSTDIR\bin\tlktool.cmd" w
  FileWrite $0 '@"%~dp0..\tlktool.exe" %*$\r$\n'
  FileClose $0
  !insertmacro PathKey $1 $2
  ${If} $1 == "HKLM"
    ReadRegStr $3 HKLM $2 "Path"
  ${Else}
    ReadRegStr $3 HKCU $2 "Path"
  ${EndIf}
  ${If} $3 == ""
    StrCpy $3 "$INSTDIR\bin"
  ${Else}
    StrCpy $3 "$3;$INSTDIR\bin"
  ${EndIf}
  ${If} $1 == "HKLM"
    WriteRegExpandStr HKLM $2 "Path" $3
  ${Else}
    WriteRegExpandStr HKCU $2 "Path" $3
  ${EndIf}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "OnPath" 1
  SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0 "STR:Environment" /TIMEOUT=2000
SectionEnd

Section "un.${TITLE} and tlktool" UnSecProgram
  SectionIn RO
  SetRegView 64
  ; Off the PATH, if it was put there.
  ReadRegDWORD $0 SHCTX "${UNINSTALL_KEY}" "OnPath"
  ${If} $0 == 1
    !insertmacro PathKey $1 $2
    ${If} $1 == "HKLM"
      ReadRegStr $3 HKLM $2 "Path"
    ${Else}
      ReadRegStr $3 HKCU $2 "Path"
    ${EndIf}
    ${un.WordReplace} "$3" ";$INSTDIR\bin" "" "+" $3
    ${un.WordReplace} "$3" "$INSTDIR\bin" "" "+" $3
    ${If} $1 == "HKLM"
      WriteRegExpandStr HKLM $2 "Path" $3
    ${ElseIf} $3 == ""
      DeleteRegValue HKCU $2 "Path"
    ${Else}
      WriteRegExpandStr HKCU $2 "Path" $3
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0 "STR:Environment" /TIMEOUT=2000
  ${EndIf}
  Delete "$INSTDIR\bin\tlktool.cmd"
  RMDir "$INSTDIR\bin"

  ; The file type, and .tlk only while it is still ours.
  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  DeleteRegValue SHCTX "Software\Classes\.tlk\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.tlk\OpenWithProgids"
  ReadRegStr $0 SHCTX "Software\Classes\.tlk" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "Software\Classes\.tlk" ""
  ${EndIf}
  DeleteRegKey /ifempty SHCTX "Software\Classes\.tlk"
  !insertmacro NotifyShell

  Delete "$SMPROGRAMS\${TITLE}.lnk"
  !insertmacro UninstallFiles
  ; Kept while it holds a dictionary the user added.
  RMDir "$INSTDIR\dictionaries"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

; The current user's own: the settings (in the registry), the recovery journals and the
; personal word lists. Kept unless ticked (or /RemoveUserData in a silent run).
Section /o "un.My settings, recovery journals and word lists" UnSecUserData
  SetShellVarContext current
  DeleteRegKey HKCU "Software\tlkedit"
  RMDir /r "$APPDATA\tlkedit"
SectionEnd

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${TITLE} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  !insertmacro MULTIUSER_INIT
  ; tlktool on the PATH in a silent run too.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AddToPath" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecPath}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/RemoveUserData" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecUserData}
  ${EndIf}
FunctionEnd


; The Windows setup file: the three programs with the DLLs and plugins they
; load, the licence and the manual pages; Start-menu shortcuts for the two
; window programs; an uninstaller registered under Apps & features.
; Installs for the current user (no administrator rights, under
; %LOCALAPPDATA%\Programs) or for all users (Program Files).
;
; Silent use:  veltaro-<version>-win64-setup.exe /S [/CurrentUser|/AllUsers] [/D=C:\folder]
;              (/D= must come last and takes no quotes)
;
; scripts/package-windows.sh builds it and defines:
;   VERSION_NSH  VERSION and VERSION_QUAD from the CMake project
;   FILES_NSH    the macros InstallFiles and RemoveFiles, listing every file
;   OUTFILE      the setup file to write
;   ICON         the application icon (.ico)

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!include "${VERSION_NSH}"
!include "${FILES_NSH}"

!define PUBLISHER "The Veltaro developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Veltaro"
!define SHORTCUT_MULTI "$SMPROGRAMS\Veltaro.lnk"
!define SHORTCUT_SINGLE "$SMPROGRAMS\R-2416 Utility.lnk"

Name "Veltaro ${VERSION}"
OutFile "${OUTFILE}"

; Per user or per machine. An administrator chooses on a page (or with
; /AllUsers, /CurrentUser); anyone else installs for themselves. The
; uninstaller learns the mode from its command line (the registered
; UninstallString carries it), else from where the key was written.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Veltaro"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "Veltaro"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Veltaro ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER} (MIT License)"

Function .onInit
  ; /D= has set $INSTDIR already; choosing the install mode would replace it.
  StrCpy $0 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; An earlier installation in this mode is uninstalled first, so that no file
; of an older version stays behind unknown to the new uninstaller.
Function RemoveEarlierInstallation
  ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $1 != ""
  ${AndIf} ${FileExists} "$1\Uninstall.exe"
    ExecWait '"$1\Uninstall.exe" /S /$MultiUser.InstallMode _?=$1'
    Delete "$1\Uninstall.exe"
    RMDir "$1"
  ${EndIf}
FunctionEnd

; The folder the shortcuts start the programs in: the user's Documents, so
; that Receive.txt is saved there and never into the installation folder.
; For all users the shortcut names it through the environment, so that it is
; each user's own folder.
Function ShortcutWorkingFolder
  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy $OUTDIR "%USERPROFILE%\Documents"
  ${Else}
    StrCpy $OUTDIR "$DOCUMENTS"
  ${EndIf}
FunctionEnd

Section "Veltaro"
  Call RemoveEarlierInstallation
  !insertmacro InstallFiles
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  Call ShortcutWorkingFolder
  CreateShortCut "${SHORTCUT_MULTI}" "$INSTDIR\veltaro.exe" "" "$INSTDIR\veltaro.exe" 0 \
    SW_SHOWNORMAL "" "Configure and test RS-232-to-CAN converter modules"
  CreateShortCut "${SHORTCUT_SINGLE}" "$INSTDIR\veltaro-single.exe" "" "$INSTDIR\veltaro-single.exe" 0 \
    SW_SHOWNORMAL "" "Configure and test the R-2416 RS-232-to-CAN converter"
  SetOutPath "$INSTDIR"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Veltaro"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\veltaro.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S /$MultiUser.InstallMode'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes exactly what the installer put there; the folder goes only when
; nothing else (a user's own file) is left in it.
Section "Uninstall"
  Delete "${SHORTCUT_MULTI}"
  Delete "${SHORTCUT_SINGLE}"
  !insertmacro RemoveFiles
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

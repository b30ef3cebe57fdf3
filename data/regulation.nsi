; The Windows installer, made by scripts/windows/package with makensis:
;   makensis -DVERSION=1.0.0 -DSIZE_KB=<n> -DICON=<.ico> -DFILES=<dir> -DOUTFILE=<setup.exe>
;            regulation.nsi
; -DSIGN=<command> signs the uninstaller, as it is written into the
; installer, and then the installer, each with Authenticode
; (scripts/windows/sign); makensis stops if a signing fails.
; FILES holds install.nsh and uninstall.nsh, the lists of the files and
; folders of the program's folder that the script made from it. The
; uninstaller removes exactly those, and a folder only once it is empty:
; whatever else the user kept in the install folder stays.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define NAME "Regulation"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Regulation"

Name "${NAME}"
OutFile "${OUTFILE}"
!ifdef SIGN
!uninstfinalize '${SIGN} "%1"' = 0
!finalize '${SIGN} "%1"' = 0
!endif
; The 64-bit Program Files, as the program is a 64-bit one.
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ManifestSupportedOS Win8 Win10
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 the regulation developers, MIT License"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\regulation.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!include "WinVer.nsh"

Function .onInit
    ; Qt 6.8 supports Windows 10 from version 1809 (build 17763), and its
    ; DLLs load functions of user32 that older versions lack: there the
    ; program would not even start.
    ${IfNot} ${AtLeastWin10}
    ${OrIfNot} ${AtLeastBuild} 17763
        MessageBox MB_OK|MB_ICONSTOP "${NAME} needs Windows 10 version 1809 or later." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Install"
    ; An installed copy is removed first, by its own uninstaller, which knows
    ; its files: an upgrade leaves none of an older version's behind, and an
    ; install into another folder leaves no copy unregistered. Run in place
    ; (_?=), the uninstaller is waited for, and cannot remove itself.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\Uninstall.exe"
        ; An uninstaller that cannot be run at all is left: the install goes
        ; on over what it would have removed.
        ClearErrors
        ExecWait '"$0\Uninstall.exe" /S _?=$0' $1
        ${IfNot} ${Errors}
            ${If} $1 != "0"
                MessageBox MB_OK|MB_ICONSTOP "Close ${NAME} before installing it." /SD IDOK
                Abort
            ${EndIf}
            Delete "$0\Uninstall.exe"
            RMDir "$0"
        ${EndIf}
    ${EndIf}
    !include "${FILES}\install.nsh"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    ; The shortcut starts the program in its own folder, the last SetOutPath.
    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\regulation.exe" "" "$INSTDIR\regulation.exe" 0
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\regulation.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "the regulation developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
    ; The files of a running program cannot be removed: with the program
    ; open, nothing is removed, so that its entry and uninstaller stay.
    ClearErrors
    Delete "$INSTDIR\regulation.exe"
    ${If} ${Errors}
        MessageBox MB_OK|MB_ICONSTOP "Close ${NAME} before removing it." /SD IDOK
        Abort
    ${EndIf}
    Delete "$SMPROGRAMS\${NAME}.lnk"
    !include "${FILES}\uninstall.nsh"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

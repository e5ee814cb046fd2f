; The Windows installer of Quorvane, in Russian: the two programs, the read-me
; and the licence under Program Files, a Start menu shortcut, and an entry in
; the list of installed programs that the uninstaller takes away again with
; everything it installed. /S installs and uninstalls silently.
;
; makensis -INPUTCHARSET UTF8 is given (each with -D):
;   VERSION       the version, as the programs say it (1.0.0.1)
;   VERSION_FOUR  the same as four numbers, a.b.c.d, for the version resource
;   FILES         the folder holding the files to install
;   OUTFILE       the installer to write
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"
!define SHORTCUT "$SMPROGRAMS\Quorvane.lnk"
; The Send To menu's entry, which hands the files picked in Explorer to
; Quorvane.exe. Windows has no Send To folder for all users: the shortcut is
; the installing user's, and the uninstaller takes away its user's.
!define SENDTO_SHORTCUT "$SENDTO\Quorvane (конвертировать в PLT).lnk"

Name "Quorvane ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Quorvane"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION_FOUR}"
VIFileVersion "${VERSION_FOUR}"
VIAddVersionKey /LANG=1049 "ProductName" "Quorvane"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка Quorvane ${VERSION}"
VIAddVersionKey /LANG=1049 "CompanyName" "Quorvane"
VIAddVersionKey /LANG=1049 "LegalCopyright" "Copyright (c) 2026 The Quorvane developers"

!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\Quorvane.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\readme.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Section "Quorvane" SectionPrograms
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${FILES}/Quorvane.exe"
    File "${FILES}/tracks2plt.exe"
    File "${FILES}/readme.txt"
    File "${FILES}/license.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "${SHORTCUT}" "$INSTDIR\Quorvane.exe" "" "$INSTDIR\Quorvane.exe" 0 SW_SHOWNORMAL "" \
        "Конвертер tracks.bin в OziExplorer PLT"
    SetShellVarContext current
    CreateShortCut "${SENDTO_SHORTCUT}" "$INSTDIR\Quorvane.exe" "" "$INSTDIR\Quorvane.exe" 0 SW_SHOWNORMAL "" \
        "Конвертировать выбранные файлы tracks.bin и папки в OziExplorer PLT"
    SetShellVarContext all

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quorvane ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quorvane.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quorvane"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The page, Quorvane.html: the same conversion in the browser, with the track
; on a map and GPX, KML and GeoJSON; a Start menu shortcut of its own.
!define PAGE_SHORTCUT "$SMPROGRAMS\Quorvane в браузере.lnk"
Section "-Page" SectionPage
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${FILES}/Quorvane.html"
    CreateShortCut "${PAGE_SHORTCUT}" "$INSTDIR\Quorvane.html" "" "" 0 SW_SHOWNORMAL "" \
        "Перевод tracks.bin в PLT, GPX, KML и GeoJSON и трек на карте, в браузере"
SectionEnd
; The size shown in the list of installed programs, in KiB: the programs'
; and the page's.
Section "-EstimatedSize"
    SectionGetSize ${SectionPrograms} $0
    SectionGetSize ${SectionPage} $1
    IntOp $0 $0 + $1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "un.Page"
    SetShellVarContext all
    Delete "${PAGE_SHORTCUT}"
    Delete "$INSTDIR\Quorvane.html"
SectionEnd

; Only what the installer put there: a file the user left in the folder keeps
; it, and the folder with it.
Section "Uninstall"
    SetShellVarContext all
    Delete "${SHORTCUT}"
    SetShellVarContext current
    Delete "${SENDTO_SHORTCUT}"
    SetShellVarContext all
    Delete "$INSTDIR\Quorvane.exe"
    Delete "$INSTDIR\tracks2plt.exe"
    Delete "$INSTDIR\readme.txt"
    Delete "$INSTDIR\license.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

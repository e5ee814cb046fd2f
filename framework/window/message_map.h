// Message maps: each class that handles window messages or commands lists
// them in a static table, and one loop walks the tables from the most derived
// class to its bases to find the handler.
//
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_WM_PAINT()
//       ON_BN_CLICKED(IDC_GO, &CMyDlg::OnBnClickedGo)
//   END_MESSAGE_MAP()
//
// Each entry's handler is a small function that casts the target back to the
// class that wrote the table and calls the member with the message's
// arguments unpacked; the comment above each ON_ macro gives the member's
// signature.
#pragma once

#include <windows.h>

class CCmdTarget;

// Calls a handler on target with the message's parameters; returns the result.
using MessageHandler = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message;      // WM_..., 0 ends the table
    UINT code;         // notification code of a WM_COMMAND entry (BN_CLICKED, 0 for a command)
    UINT firstId;      // control or command ids of a WM_COMMAND entry, first..last
    UINT lastId;
    MessageHandler handler;
};

struct MessageMap {
    const MessageMap* (*getBaseMap)();  // nullptr for the root of the chain
    const MessageMapEntry* entries;
};

// Finds the entry for message (and, for WM_COMMAND, the code and id) in map or
// in the maps of its bases, derived class first; nullptr when there is none.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id);

// The root of every message map: an object that can receive commands.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs the handler of WM_COMMAND with this id and notification code, if
    // this class or a base has one; returns whether one ran. Throws whatever
    // the handler throws.
    bool OnCmdMsg(UINT id, UINT code);

protected:
    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                      \
protected:                                         \
    static const MessageMap* GetThisMessageMap();  \
    const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                    \
    const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const MessageMap* theClass::GetThisMessageMap() {                             \
        using ThisClass [[maybe_unused]] = theClass;                              \
        using TheBaseClass = baseClass;                                           \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                         \
            {0, 0, 0, 0, nullptr}};                                               \
        static const MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
        return &map;                                                              \
    }

// void OnSysCommand(UINT nID, LPARAM lParam)
#define ON_WM_SYSCOMMAND()                                                                 \
    {WM_SYSCOMMAND, 0, 0, 0, [](CCmdTarget* target, WPARAM wParam, LPARAM lParam) -> LRESULT { \
         static_cast<ThisClass*>(target)->OnSysCommand(static_cast<UINT>(wParam), lParam);  \
         return 0;                                                                          \
     }},

// void OnPaint()
#define ON_WM_PAINT()                                                    \
    {WM_PAINT, 0, 0, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(target)->OnPaint();                      \
         return 0;                                                        \
     }},

// HCURSOR OnQueryDragIcon()
#define ON_WM_QUERYDRAGICON()                                                      \
    {WM_QUERYDRAGICON, 0, 0, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT { \
         return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(target)->OnQueryDragIcon()); \
     }},

// void OnDropFiles(HDROP hDropInfo)
#define ON_WM_DROPFILES()                                                              \
    {WM_DROPFILES, 0, 0, 0, [](CCmdTarget* target, WPARAM wParam, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(target)->OnDropFiles(reinterpret_cast<HDROP>(wParam));  \
         return 0;                                                                      \
     }},

// void memberFxn()
#define ON_COMMAND(id, memberFxn)                                               \
    {WM_COMMAND, 0, (id), (id), [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT { \
         (static_cast<ThisClass*>(target)->*(memberFxn))();                      \
         return 0;                                                               \
     }},

// void memberFxn()
#define ON_BN_CLICKED(id, memberFxn)                                                    \
    {WM_COMMAND, BN_CLICKED, (id), (id), [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT { \
         (static_cast<ThisClass*>(target)->*(memberFxn))();                              \
         return 0;                                                                       \
     }},

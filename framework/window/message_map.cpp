/*
 * Finds message handlers by walking static tables from the most derived class to the root, whose
 * table is empty and has no base.
 */
#include "framework/window/message_map.h"

const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id) {
    for (; map; map = map->getBaseMap ? map->getBaseMap() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->handler; ++entry) {
            if (entry->message != message) continue;
            // Code and id count only for WM_COMMAND; for other messages the first entry with the
            // message wins.
            if (message != WM_COMMAND) return entry;
            if (entry->code == code && entry->firstId <= id && id <= entry->lastId) return entry;
        }
    }
    return nullptr;
}

const MessageMap* CCmdTarget::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

bool CCmdTarget::OnCmdMsg(UINT id, UINT code) {
    // GetMessageMap is virtual, so the search starts at the object's most derived table.
    const MessageMapEntry* entry = FindMessageEntry(GetMessageMap(), WM_COMMAND, code, id);
    if (!entry) return false;
    entry->handler(this, MAKEWPARAM(id, code), 0);
    return true;
}

#include "effects/editorhost.h"

namespace {
TEditorHost* g_host = nullptr;
}

TEditorHost* EditorHost() { return g_host; }
void SetEditorHost(TEditorHost* host) { g_host = host; }

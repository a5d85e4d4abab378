/*
 * Keeps the one installed host pointer without owning it; the default composite copies the
 * document picture alone.
 */
#include "effects/editorhost.h"

#include "platform/gr32/bitmap32.h"

namespace {
TEditorHost* g_host = nullptr;
}

TEditorHost* EditorHost() { return g_host; }
void SetEditorHost(TEditorHost* host) { g_host = host; }

void TEditorHost::RenderComposite(TBitmap32& out) { out.Assign(DocumentBitmap()); }

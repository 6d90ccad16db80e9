#pragma once
// The publisher's current catalogue and price tables written into a new file with the
// client's schema, as a client that has applied every package holds them. Columns the client
// computes itself (zx_pitem.UNIPRICE, zx_item.UNIPRICE and zx_item.STOCK) stay NULL, and
// zx_fp, the settings and the user tables stay empty; mn_curse holds the published rates.

#include <QString>

namespace vexlo::server {

// Replaces `outFile`. Throws on failure.
void dumpClientTables(const QString &dataDir, const QString &outFile);

} // namespace vexlo::server

/*
 * Reads, in one query, the newest file of the price lists the user has not excluded, as rows for
 * building an export.
 */
#include "export_price_lists.h"

#include "db/sqlite_connection.h"

namespace vexlo {

std::vector<TExportPriceListRow> loadExportPriceLists(SqliteConnection &db) {
    // Newest means the highest zx_list.ID, so an undated newest file drops its list even when an
    // older file has a date.
    Statement st = db.prepare(
        u"select p.ID,f.DESCR,f.PRICEDTE,upi.NOTVISIBLE,f.ID from zx_prices as p left join "
        "zx_list as f on f.ID = (select f1.ID from zx_list as f1 left join zx_pv as v1 on v1.ID "
        "= f1.PVID where v1.PRICEID = p.ID order by f1.ID desc limit 1) left join "
        "user_price_info as upi on upi.PRICEID = p.ID where (f.PRICEDTE > 0) and "
        "(IFNULL(upi.NotLoad,0)=0) order by DESCR");
    std::vector<TExportPriceListRow> rows;
    while (st.step())
        rows.push_back({st.columnInt(0), st.columnText(1), st.columnDouble(2), st.columnInt(3) != 0,
                        st.columnInt(4)});
    return rows;
}

} // namespace vexlo

#pragma once
#include "orders/OrderReport.h"

#include <QStringList>

namespace corvane::test {

// A parcel as one line of text: 订单号 (joined with ","), 姓名, 手机, 电话, 城市, 地址, 邮编, 内件品名, 数量, 备注.
inline QStringList textOf(const Parcel& p)
{
    return {p.orders.join(QLatin1Char(',')),
            p.name,
            p.mobile,
            p.phone,
            p.city,
            p.address,
            p.postcode,
            p.goods,
            p.quantity,
            p.remarks};
}

}

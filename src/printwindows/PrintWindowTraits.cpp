/*
 * A fixed table of what differs between the four windows, looked up by kind. Only the two batch
 * windows carry their own query statement and the batch preview caption.
 */
#include "printwindows/PrintWindowTraits.h"

namespace corvane {

namespace {

const PrintWindowTraits traits[] = {
    {PrintWindowKind::Dd, "DdForm", RecipientSource::MainRecipients, nullptr, "单张预览", 877, 600, 154},
    {PrintWindowKind::Edd, "EddForm", RecipientSource::MainImport, nullptr, "单张预览", 878, 600, 155},
    {PrintWindowKind::Pd, "PdForm", RecipientSource::OwnQuery, "select * from inr", "批量预览", 878, 618, 154},
    {PrintWindowKind::Ped, "PedForm", RecipientSource::OwnQuery, "select * from excel", "批量预览", 878, 618, 154},
};

}

// A kind missing from the table falls back to the first entry.
const PrintWindowTraits& printWindowTraits(PrintWindowKind kind)
{
    for (const PrintWindowTraits& t : traits)
        if (t.kind == kind)
            return t;
    return traits[0];
}

}

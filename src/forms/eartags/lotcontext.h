#pragma once
// What the screens opened from the lot browser read of it: the company and
// slaughter date chosen there, the current lot and the user's rights. Each
// call reads the browser as it is now, so a choice made there, or a lot list
// reopened underneath, shows at the next read.
#include <QDate>
#include <QVariant>

class TDataSource;

class LotContext {
public:
    virtual ~LotContext() = default;

    // The chosen company's code; null when none is chosen.
    virtual QVariant company() const = 0;
    // The chosen company's row: CODIGO_EMPRESA and RAZAO_SOCIAL.
    virtual TDataSource &companyRow() = 0;
    // The slaughter date worked on; invalid when the date was cleared.
    virtual QDate slaughterDate() const = 0;
    // The lot list at the current lot, every column of the list.
    virtual TDataSource &lotRow() = 0;

    // The user may view traceability data.
    virtual bool mayView() const = 0;
    // The user's own rights, as stored, to reorganize the slaughter sequence
    // and to print labels; each screen combines them with mayView as it must.
    virtual bool mayReorganize() const = 0;
    virtual bool mayPrintLabels() const = 0;

    // Reads the lot list again and returns to the lot that was current, so
    // its values (a lot closed meanwhile) are the database's. The list's own
    // rules for a reopening run as usual.
    virtual void refreshLots();

protected:
    LotContext() = default;
    LotContext(const LotContext &) = default;
    LotContext &operator=(const LotContext &) = default;
};

#pragma once
// "Настройка подсказки над ценой": whether the retail price hint is shown and its three
// retail prices (name, mark-up, currency). Edits the data module's hint settings and stores
// them in setting 3000; the next hint shown uses them.

#include "display/price_hint.h"

#include <QDialog>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vexlo {

class TDM;

class TDlgPriceHint : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPrices = 3;

    explicit TDlgPriceHint(QWidget *parent = nullptr);

    void loadFrom(const TPriceHintSettings &settings);
    // The settings as the controls hold them, or nothing when a mark-up is not a number
    // (`badPrice` then names the first such retail price, 0 to 2).
    std::optional<TPriceHintSettings> settings(int *badPrice = nullptr) const;
    static QString markupErrorText(int price);
    // Copies the controls into the data module and stores setting 3000; false (nothing
    // changed) when a mark-up is not a number. Errors of the settings store (DbError) reach
    // the caller, the data module keeping its previous settings.
    bool saveTo(TDM &dm) const;

    QCheckBox *hintEnabledBox() const { return m_hintEnabled; }
    // Retail price 0 to 2 ("Цена 1" to "Цена 3").
    QCheckBox *priceEnabledBox(int price) const { return m_prices[size_t(price)].enabled; }
    QLineEdit *captionEdit(int price) const { return m_prices[size_t(price)].caption; }
    QLineEdit *marginEdit(int price) const { return m_prices[size_t(price)].margin; }
    QComboBox *currencyList(int price) const { return m_prices[size_t(price)].currency; }
    QList<QLabel *> priceLabels(int price) const { return m_prices[size_t(price)].labels; }

public slots:
    // Refuses to close while a mark-up is not a number, with a message.
    void accept() override;

private:
    struct PriceControls {
        QCheckBox *enabled = nullptr;
        QLineEdit *caption = nullptr;
        QLineEdit *margin = nullptr;
        QComboBox *currency = nullptr;
        QList<QLabel *> labels;
        double loadedMargin = 0;
        QString loadedMarginText;
    };

    void updateEnabled();

    QCheckBox *m_hintEnabled;
    std::array<PriceControls, kPrices> m_prices;
};

// Shows the dialog modally; on "ОК" stores the hint settings and returns true.
bool editPriceHint(TDM &dm, QWidget *parent);

} // namespace vexlo

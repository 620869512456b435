#include "app/demo/demo_language.h"

#include "app/demo/demo_tables.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"

#include <QString>

#include <vector>

namespace app {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The text with each run of digits as "#", and the runs in order.
QString shapeOf(std::string_view text, std::vector<std::string_view>& numbers)
{
    std::string shape;
    shape.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (!isDigit(text[i])) {
            shape.push_back(text[i++]);
            continue;
        }
        const std::size_t from = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        numbers.push_back(text.substr(from, i - from));
        shape.push_back('#');
    }
    return QString::fromStdString(shape);
}

// Worth a look: holds a letter (a number or an empty text has no sample wording).
bool holdsLetter(std::string_view text)
{
    for (const char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
    return false;
}

void localize(Json& value)
{
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        if (holdsLetter(s))
            if (std::string ar = demoTextIn(s, true); ar != s)
                value = std::move(ar);
        return;
    }
    if (value.is_object() || value.is_array())
        for (Json& inner : value)
            localize(inner);
}

} // namespace

std::string demoTextIn(std::string_view text, bool arabic)
{
    if (!arabic || !holdsLetter(text))
        return std::string(text);
    std::vector<std::string_view> numbers;
    const QString shape = shapeOf(text, numbers);
    const std::optional<QString> arabicShape = screenWording(u"DemoData", shape);
    if (!arabicShape)
        return std::string(text);
    // The numbers back at the Arabic side's marks, in order; a mark past the last
    // number stays as written.
    std::string out;
    const std::string ar = arabicShape->toStdString();
    out.reserve(ar.size() + text.size());
    std::size_t next = 0;
    for (const char c : ar) {
        if (c == '#' && next < numbers.size())
            out.append(numbers[next++]);
        else
            out.push_back(c);
    }
    return out;
}

std::string demoText(std::string_view text)
{
    return demoTextIn(text, app::isArabic());
}

void localizeDemoTables(DemoTables& tables)
{
    if (!app::isArabic())
        return;
    for (const std::string& name : tables.names())
        if (Rows* rows = tables.find(name))
            for (Json& row : *rows)
                localize(row);
}

} // namespace app

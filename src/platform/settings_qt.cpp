#include "settings_qt.h"

#include <QSettings>

namespace kerravel {

namespace {
QString key(const std::string& name) { return QString::fromStdString(name); }

std::unique_ptr<QSettings> openStore(const QString& iniPath) {
    if (iniPath.isEmpty()) {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Orvanta", "Kerravel");
    }
    return std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}
}  // namespace

TQtSettingsBackend::TQtSettingsBackend(const QString& iniPath) : iniPath_(iniPath) {}
TQtSettingsBackend::~TQtSettingsBackend() = default;

bool TQtSettingsBackend::OpenForReading() {
    settings_ = openStore(iniPath_);
    // A store that does not hold a single value is a missing key.
    if (settings_->status() != QSettings::NoError || settings_->allKeys().isEmpty()) {
        settings_.reset();
        return false;
    }
    return true;
}

bool TQtSettingsBackend::OpenForWriting() {
    settings_ = openStore(iniPath_);
    if (!settings_->isWritable()) {
        settings_.reset();
        return false;
    }
    return true;
}

std::optional<std::int32_t> TQtSettingsBackend::ReadInteger(const std::string& name) {
    if (!settings_ || !settings_->contains(key(name))) {
        return std::nullopt;
    }
    const QVariant value = settings_->value(key(name));
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::QString:
            break;
        default:
            return std::nullopt;
    }
    bool ok = false;
    // An INI file holds text; a DWORD written as a 32-bit pattern reads back as its signed value.
    // Decimal only: "010" is ten, not an octal eight.
    const qlonglong number = value.toString().trimmed().toLongLong(&ok, 10);
    if (!ok || number < -2147483648LL || number > 4294967295LL) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number & 0xFFFFFFFFLL));
}

std::optional<std::string> TQtSettingsBackend::ReadString(const std::string& name) {
    if (!settings_ || !settings_->contains(key(name))) {
        return std::string();
    }
    const QVariant value = settings_->value(key(name));
    // Only text is a string: a list (an unquoted "a, b" in an INI file) or a number is not.
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    std::string text = value.toString().toStdString();
    // A stored text ends at its first zero byte.
    const auto zero = text.find('\0');
    if (zero != std::string::npos) {
        text.resize(zero);
    }
    return text;
}

bool TQtSettingsBackend::WriteInteger(const std::string& name, std::int32_t value) {
    if (!settings_) {
        return false;
    }
    settings_->setValue(key(name), value);
    return true;
}

bool TQtSettingsBackend::WriteString(const std::string& name, const std::string& value) {
    if (!settings_) {
        return false;
    }
    settings_->setValue(key(name), QString::fromStdString(value));
    return true;
}

bool TQtSettingsBackend::Close() {
    if (!settings_) {
        return false;
    }
    settings_->sync();
    const bool ok = settings_->status() == QSettings::NoError;
    settings_.reset();
    return ok;
}

}  // namespace kerravel

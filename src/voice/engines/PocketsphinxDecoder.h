#pragma once

#include "voice/desktop/SpeechDecoder.h"

#include <QSet>

#include <functional>

struct ps_decoder_s;

namespace quorvanta {

// The pocketsphinx recogniser with the US English model of the distribution.
class PocketsphinxDecoder final : public SpeechDecoder
{
public:
    // The folder of the model: the acoustic model en-us/, the language model en-us.lm.bin and the dictionary
    // cmudict-en-us.dict.
    static QString defaultModelPath();
    // A factory that loads the model from the folder; it makes none when a file is missing or pocketsphinx
    // refuses the model.
    static SpeechDecoderFactory factory(QString modelPath = defaultModelPath());

    // How a word the dictionary lacks is said: its letters and digits one by one, except a known word at its
    // end (HDFCBANK is said H D F C bank). `lookup` answers a lower-case word's phones, or empty text.
    static QString spokenPhones(const QString &word, const std::function<QString(const QString &)> &lookup);

    ~PocketsphinxDecoder() override;

    void favour(const QStringList &phrases) override;
    bool startUtterance() override;
    bool process(std::span<const qint16> samples) override;
    QString hypothesis() override;
    bool inSpeech() override;
    QString endUtterance() override;

private:
    explicit PocketsphinxDecoder(ps_decoder_s *decoder) : m_decoder(decoder) {}
    QString lookup(const QString &word) const;

    ps_decoder_s *m_decoder;
    QSet<QString> m_added;
};

} // namespace quorvanta

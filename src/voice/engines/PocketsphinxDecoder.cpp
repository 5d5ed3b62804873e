#include "voice/engines/PocketsphinxDecoder.h"

#include <QFileInfo>

#include <mutex>

#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/err.h>
#include <sphinxbase/ngram_model.h>

namespace quorvanta {

namespace {

// How much likelier than an average word of the language model a favoured word is.
constexpr float favouredWeight = 100.0f;

// The phones of a letter or digit said on its own (the model's phone set).
QString phonesOfCharacter(QChar c)
{
    static const char *const letters[26] = {
        "EY",      "B IY",  "S IY",  "D IY", "IY",   "EH F", "JH IY", "EY CH", "AY",
        "JH EY",   "K EY",  "EH L",  "EH M", "EH N", "OW",   "P IY", "K Y UW", "AA R",
        "EH S",    "T IY",  "Y UW",  "V IY", "D AH B AH L Y UW", "EH K S", "W AY", "Z IY"};
    static const char *const digits[10] = {"Z IH R OW", "W AH N", "T UW", "TH R IY", "F AO R",
                                           "F AY V",    "S IH K S", "S EH V AH N", "EY T", "N AY N"};
    const char16_t u = c.toUpper().unicode();
    if (u >= u'A' && u <= u'Z')
        return QString::fromLatin1(letters[u - u'A']);
    if (u >= u'0' && u <= u'9')
        return QString::fromLatin1(digits[u - u'0']);
    if (u == u'&')
        return QStringLiteral("AE N D");
    return {};
}

QString spelled(QStringView text)
{
    QStringList phones;
    for (const QChar c : text) {
        if (const QString p = phonesOfCharacter(c); !p.isEmpty())
            phones << p;
    }
    return phones.join(QLatin1Char(' '));
}

void silenceLogging()
{
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

} // namespace

QString PocketsphinxDecoder::defaultModelPath()
{
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

SpeechDecoderFactory PocketsphinxDecoder::factory(QString modelPath)
{
    return [modelPath]() -> std::unique_ptr<SpeechDecoder> {
        const QString acoustic = modelPath + QStringLiteral("/en-us");
        const QString language = modelPath + QStringLiteral("/en-us.lm.bin");
        const QString dictionary = modelPath + QStringLiteral("/cmudict-en-us.dict");
        if (!QFileInfo(acoustic).isDir() || !QFileInfo(language).isFile() || !QFileInfo(dictionary).isFile())
            return nullptr;
        silenceLogging();
        const QByteArray hmm = QFile::encodeName(acoustic);
        const QByteArray lm = QFile::encodeName(language);
        const QByteArray dict = QFile::encodeName(dictionary);
        // Dither: stretches of exact zeros (a muted or idle input) otherwise skew the noise estimate so badly
        // that the next utterance is misheard. A fixed seed makes the same audio give the same words.
        cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(),
                                       "-dict", dict.constData(), "-samprate", "16000", "-dither", "yes", "-seed",
                                       "1", nullptr);
        if (!config)
            return nullptr;
        ps_decoder_t *decoder = ps_init(config);
        cmd_ln_free_r(config); // the decoder keeps its own reference
        if (!decoder)
            return nullptr;
        return std::unique_ptr<SpeechDecoder>(new PocketsphinxDecoder(decoder));
    };
}

QString PocketsphinxDecoder::spokenPhones(const QString &word, const std::function<QString(const QString &)> &lookup)
{
    QStringList phones;
    // Runs of letters and digits; '&' is said "and"; other marks are not said.
    qsizetype i = 0;
    while (i < word.size()) {
        if (!word.at(i).isLetterOrNumber()) {
            if (const QString p = phonesOfCharacter(word.at(i)); !p.isEmpty())
                phones << p;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < word.size() && word.at(end).isLetterOrNumber())
            ++end;
        const QStringView run = QStringView(word).sliced(i, end - i);
        QString said = lookup(run.toString().toLower());
        // A known word of three or more letters at the end, the rest spelled.
        for (qsizetype start = 1; said.isEmpty() && run.size() - start >= 3; ++start) {
            if (const QString tail = lookup(run.sliced(start).toString().toLower()); !tail.isEmpty())
                said = spelled(run.first(start)) + QLatin1Char(' ') + tail;
        }
        if (said.isEmpty())
            said = spelled(run);
        if (!said.isEmpty())
            phones << said;
        i = end;
    }
    return phones.join(QLatin1Char(' '));
}

PocketsphinxDecoder::~PocketsphinxDecoder()
{
    ps_free(m_decoder);
}

QString PocketsphinxDecoder::lookup(const QString &word) const
{
    const QByteArray utf8 = word.toUtf8();
    char *phones = ps_lookup_word(m_decoder, utf8.constData());
    if (!phones)
        return {};
    const QString result = QString::fromUtf8(phones);
    ckd_free(phones);
    return result;
}

void PocketsphinxDecoder::favour(const QStringList &phrases)
{
    // A word the recogniser does not know (a symbol such as TCS) becomes a dictionary entry with a
    // pronunciation of its letters, and a word of the language model a hundred times as likely as an average
    // word: without that weight it is hardly ever chosen. Words it knows already cannot be weighted up.
    QList<std::pair<QByteArray, QByteArray>> words;
    for (const QString &phrase : phrases) {
        for (const QString &token : phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (m_added.contains(token) || !lookup(token.toLower()).isEmpty() || !lookup(token).isEmpty())
                continue;
            const QString phones = spokenPhones(token, [this](const QString &w) { return lookup(w); });
            if (phones.isEmpty())
                continue;
            m_added.insert(token);
            words.append({token.toUtf8(), phones.toLatin1()});
        }
    }
    // The search that a language model given at start-up gets (asking pocketsphinx for the current search's
    // name leaks its iterator).
    ngram_model_t *model = ps_get_lm(m_decoder, "_default");
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (model)
            ngram_model_add_word(model, words[i].first.constData(), favouredWeight);
        ps_add_word(m_decoder, words[i].first.constData(), words[i].second.constData(), i + 1 == words.size());
    }
}

bool PocketsphinxDecoder::startUtterance()
{
    return ps_start_utt(m_decoder) >= 0;
}

bool PocketsphinxDecoder::process(std::span<const qint16> samples)
{
    return ps_process_raw(m_decoder, samples.data(), samples.size(), FALSE, FALSE) >= 0;
}

QString PocketsphinxDecoder::hypothesis()
{
    const char *text = ps_get_hyp(m_decoder, nullptr);
    return text ? QString::fromUtf8(text) : QString();
}

bool PocketsphinxDecoder::inSpeech()
{
    return ps_get_in_speech(m_decoder) != 0;
}

QString PocketsphinxDecoder::endUtterance()
{
    ps_end_utt(m_decoder);
    return hypothesis();
}

} // namespace quorvanta

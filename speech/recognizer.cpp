#include "speech/recognizer.h"

#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/err.h>
#include <sphinxbase/jsgf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

#include "speech/endpoint.h"
#include "speech/gaussians.h"
#include "speech/pronounce.h"
#include "speech/wav.h"

static const char PhraseSearch[] = "phrases";
static const char LoopSearch[] = "loop";

// The model's phones; the loop of them stands for anything else one may say.
static const char* const Phones[] = {
    "AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH", "EH", "ER", "EY",
    "F",  "G",  "HH", "IH", "IY", "JH", "K",  "L",  "M",  "N",  "NG", "OW", "OY",
    "P",  "R",  "S",  "SH", "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH"};

static const double LoopBeam = 1e-17;
static const double LoopWordBeam = 1e-10;
static const int LoopGaussianSearchEvery = 2;  // frames
static const float SilenceProbability = 0.1f;
static const float NoiseProbability = 0.01f;

// Weights of a logistic model fitted on recordings of phrases and of other
// speech in many voices and conditions (bench/listening-fit), with a miss
// weighing a fifth of a false acceptance.
static const double WordGapWeight = -0.1565;    // per score unit per frame
static const double RestGapWeight = -0.03611;
static const double LoudOutsideWeight = -10.44;
static const double FramesPerPhoneWeight = 2.657;   // on its logarithm
static const double FramesPerPhoneSquaredWeight = -0.398;
// Sounds that last longer than this many frames on average are no phrase
// said at any ordinary pace: a noise heard as words drawn out.
static const double LongPhoneFrames = 14;
static const double LongPhonesWeight = -14.57;     // per unit of log beyond it
// Set on the tuning half: at 50, 1.9% of its other sentences pass.
static const double Bias = -3.072;

int Confidence(const Recognition& heard)
{
    if (heard.wordFrames <= 0 || heard.phones <= 0)
        return 0;
    double perPhone = std::log(double(heard.wordFrames) / heard.phones);
    double z = Bias + WordGapWeight * heard.wordGap + RestGapWeight * heard.restGap +
               LoudOutsideWeight * heard.loudOutside + FramesPerPhoneWeight * perPhone +
               FramesPerPhoneSquaredWeight * perPhone * perPhone +
               LongPhonesWeight * std::max(0.0, perPhone - std::log(LongPhoneFrames));
    double c = 100 / (1 + std::exp(-z));
    if (!(c > 0))  // also NaN
        return 0;
    return int(std::lround(std::min(c, 100.0)));
}

// Sets a search from grammar text, with silence and noise allowed before,
// between and after the words: a breath, a pause or a hiss around a phrase
// is then no reason to miss it. Only these two fillers: the model's generic
// speech filler would swallow other words around a phrase. (A loop of the 100
// commonest words beside the phrases, for other speech to be heard as, lost
// as many phrases as a higher threshold for the other speech it turned away,
// and took two to four times as long.) The library's own
// ps_set_jsgf_string keeps the parsed grammar forever, once per rebuild.
static bool SetGrammar(ps_decoder_t* decoder, const char* name, const std::string& text)
{
    jsgf_t* jsgf = jsgf_parse_string(text.c_str(), nullptr);
    if (!jsgf)
        return false;
    bool ok = false;
    if (jsgf_rule_t* rule = jsgf_get_public_rule(jsgf)) {
        fsg_model_t* fsg = jsgf_build_fsg(jsgf, rule, ps_get_logmath(decoder),
                                          float(cmd_ln_float32_r(ps_get_config(decoder), "-lw")));
        if (fsg) {
            fsg_model_add_silence(fsg, "<sil>", -1, SilenceProbability);
            fsg_model_add_silence(fsg, "[NOISE]", -1, NoiseProbability);
        }
        ok = fsg && ps_set_fsg(decoder, name, fsg) >= 0;
        fsg_model_free(fsg);
    }
    jsgf_grammar_free(jsgf);
    return ok;
}

// A decoder of the acoustic model. The endpointer has already cut the
// utterance out, and a grammar of a few phrases is matched more reliably
// without silence and noise inserted between its words. No dither: every
// utterance is decoded over a floor of faint noise of its own
// (OverNoiseFloor), so digital silence never reaches the model, and dither's
// random numbers are one generator shared by both decoders. Measured against
// dither: as good or a little better on both halves (clean 91.5 -> 91.8%
// tuning, 90.7 -> 91.0% held).
static ps_decoder_t* NewDecoder(const std::string& hmm)
{
    cmd_ln_t* settings = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(),
                                   "-remove_silence", "no", "-remove_noise", "no",
                                   "-fsgusefiller", "no", "-dither", "no",
                                   nullptr);
    if (!settings)
        return nullptr;
    ps_decoder_t* decoder = ps_init(settings);
    cmd_ln_free_r(settings);
    return decoder;
}

Recognizer::~Recognizer()
{
    Unload();
}

void Recognizer::Unload()
{
    if (decoder_)
        ps_free(decoder_);
    if (loop_)
        ps_free(loop_);
    decoder_ = loop_ = nullptr;
    dictionary_.clear();
    added_.clear();
}

bool Recognizer::Load(const std::string& folder, std::string& error)
{
    if (decoder_)
        return true;
    std::vector<uint8_t> bytes;
    std::string dict = folder + "/cmudict-en-us.dict";
    if (!ReadFileBytes(dict.c_str(), bytes) || bytes.empty()) {
        error = "cannot read the dictionary " + dict;
        return false;
    }
    err_set_logfp(nullptr);
    std::string hmm = folder + "/en-us";
    // The phone loop has a decoder of its own, so that both passes can run
    // at once.
    decoder_ = NewDecoder(hmm);
    loop_ = decoder_ ? NewDecoder(hmm) : nullptr;
    if (!loop_) {
        error = "cannot load the acoustic model from " + hmm;
        Unload();
        return false;
    }
    dictionary_.assign(bytes.begin(), bytes.end());
    std::string loop = "#JSGF V1.0;\ngrammar loop;\npublic <loop> = (";
    for (const char* phone : Phones) {
        std::string word = std::string("phone-") + phone;
        if (ps_add_word(loop_, word.c_str(), phone, FALSE) < 0) {
            error = "the acoustic model lacks the phone " + std::string(phone);
            Unload();
            return false;
        }
        loop += (phone == Phones[0] ? " " : " | ") + word;
    }
    loop += " )+;\n";
    // The loop only has to score what the phrases are measured against, and
    // takes most of an utterance's time (every phone is alive in every frame):
    // a narrower beam than the phrases' costs it little. Measured against
    // 1e-20: 1e-17 takes a tenth off the time and tells other sentences from
    // the phrases as well; narrower starts to miss phrases. Where a phone
    // ends, the next ones need not start from far behind the best: 1e-10
    // there takes a fifth off the time and tells them apart as well again.
    cmd_ln_t* config = ps_get_config(loop_);
    cmd_ln_set_float64_r(config, "-beam", LoopBeam);
    cmd_ln_set_float64_r(config, "-pbeam", LoopBeam);
    cmd_ln_set_float64_r(config, "-wbeam", LoopWordBeam);
    if (!SetGrammar(loop_, LoopSearch, loop)) {
        error = "cannot build the phone loop";
        Unload();
        return false;
    }
    // Scoring the loop, every phone is alive in every frame and most of the
    // time goes to finding each frame's best Gaussians; every other frame
    // keeps the ones found before. Measured: decoding takes 44 instead of
    // 54 ms, and with the bias set again the phrases are told from other
    // speech as well.
    SetGaussianSearchEvery(loop_, LoopGaussianSearchEvery);
    return true;
}

// Collects the pronunciations of the wanted words: "word PH ON ES" lines, and
// "word(2) ..." for the alternatives.
static std::map<std::string, std::vector<std::string>> Pronunciations(
    const std::string& dictionary, const std::set<std::string>& wanted)
{
    std::map<std::string, std::vector<std::string>> found;
    size_t at = 0;
    while (at < dictionary.size()) {
        size_t end = dictionary.find('\n', at);
        if (end == std::string::npos)
            end = dictionary.size();
        size_t space = dictionary.find_first_of(" \t", at);
        if (space != std::string::npos && space < end) {
            std::string word = dictionary.substr(at, space - at);
            size_t paren = word.find('(');
            std::string base = paren == std::string::npos ? word : word.substr(0, paren);
            if (wanted.count(base)) {
                std::string phones = dictionary.substr(space + 1, end - space - 1);
                while (!phones.empty() && (phones.back() == '\r' || phones.back() == ' '))
                    phones.pop_back();
                found[base].push_back(phones);
            }
        }
        at = end + 1;
    }
    return found;
}

const Grammar& Recognizer::SetPhrases(const std::vector<std::wstring>& phrases)
{
    std::set<std::string> wanted;
    for (const std::wstring& phrase : phrases)
        for (const std::wstring& word : SpokenWords(phrase))
            if (!Spelling(word).empty())
                wanted.insert(Spelling(word));
    auto pronunciations = Pronunciations(dictionary_, wanted);
    // Words the dictionary lacks are sounded out from their letters, or said
    // as two words it has.
    std::set<std::string> made, parts;
    for (const std::string& word : wanted)
        if (!pronunciations.count(word))
            for (const std::string& part : WordParts(word))
                parts.insert(part);
    auto partPronunciations = Pronunciations(dictionary_, parts);
    for (const std::string& word : wanted)
        if (!pronunciations.count(word)) {
            std::vector<std::string> phones = Pronounce(word, partPronunciations);
            if (!phones.empty()) {
                pronunciations[word] = phones;
                made.insert(word);
            }
        }
    if (decoder_) {
        // Words the decoder does not take (a phone the model lacks) count as unknown.
        for (auto it = pronunciations.begin(); it != pronunciations.end();) {
            bool ok = true;
            if (!added_.count(it->first) && !ps_lookup_word(decoder_, it->first.c_str())) {
                for (size_t i = 0; i < it->second.size() && ok; i++) {
                    std::string name = i ? it->first + "(" + std::to_string(i + 1) + ")" : it->first;
                    ok = ps_add_word(decoder_, name.c_str(), it->second[i].c_str(), FALSE) >= 0;
                }
                if (ok)
                    added_.insert(it->first);
            }
            it = ok ? std::next(it) : pronunciations.erase(it);
        }
    }
    grammar_ = BuildGrammar(
        phrases,
        [&](const std::string& word) { return pronunciations.count(word) && !made.count(word); },
        [&](const std::string& word) {
            auto found = pronunciations.find(word);
            return found == pronunciations.end() ? std::vector<std::string>() : found->second;
        });
    haveGrammar_ = decoder_ && !grammar_.entries.empty() &&
                   SetGrammar(decoder_, PhraseSearch, GrammarText(grammar_));
    return grammar_;
}

void Recognizer::Pass::Decode(ps_decoder_t* decoder, const char* search,
                              const std::vector<int16_t>& samples)
{
    if (ps_set_search(decoder, search) < 0 || ps_start_utt(decoder) < 0)
        return;
    ps_process_raw(decoder, samples.data(), samples.size(), FALSE, TRUE);
    ps_end_utt(decoder);
    int32 best = 0;
    const char* hyp = ps_get_hyp(decoder, &best);
    score = best;
    words = hyp ? hyp : "";
    segments.clear();
    for (ps_seg_t* seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) {
        Segment one;
        const char* word = ps_seg_word(seg);
        one.word = word ? word : "";
        ps_seg_frames(seg, &one.first, &one.last);
        int32 acoustic = 0, language = 0, back = 0;
        ps_seg_prob(seg, &acoustic, &language, &back);
        one.acoustic = acoustic;
        segments.push_back(one);
    }
    ok = hyp != nullptr;
}

// The level of each frame, in dB.
static std::vector<double> FrameLevels(const int16_t* samples, size_t count)
{
    std::vector<double> levels;
    for (size_t at = 0; at + Endpointer::FrameSamples <= count; at += Endpointer::FrameSamples)
        levels.push_back(FrameDb(samples + at));
    return levels;
}

// The utterance over a floor of faint noise, this far under its loud
// frames: exact digital silence (a muted or noise-gated input, a synthesized
// recording) beside loud speech is nothing the model heard in training, and
// it hears loud speech worse than quiet speech then. The floor also covers
// what lies far under the words (a room's echo, what the noise suppressor
// leaves), which differ from room to room: measured on the tuning half, 41 dB
// under the loud frames hears more than 50 (clean 87.8 -> 90.7%, reverb and
// other rooms 78.5 -> 84.2%); 38 more still but runs more commands in
// conversation, and 65 far fewer (clean 80.5%).
static const double NoiseFloorDb = 41;

static std::vector<int16_t> OverNoiseFloor(const int16_t* samples, size_t count, double loudDb)
{
    std::vector<int16_t> out(samples, samples + count);
    double rms = std::pow(10.0, (loudDb - NoiseFloorDb) / 20);
    uint32_t seed = 12345;  // the same floor every time
    for (int16_t& x : out) {
        // A sum of uniform numbers: near enough a normal one.
        double noise = 0;
        for (int i = 0; i < 4; i++) {
            seed = seed * 1664525u + 1013904223u;
            noise += double(seed >> 8) / double(1u << 24) - 0.5;
        }
        x = int16_t(std::clamp(x + noise * rms * std::sqrt(3.0), -32768.0, 32767.0));
    }
    return out;
}

// How far under the median level of a phrase's words a frame still counts
// as loud. Measured on the tuning half: 10 dB does as well; the middle of
// the range alone counted a reverberant room's echo as other words (reverb,
// telephone, tilt and clipping: 76.8 -> 78.5% heard right, clean 86.9 ->
// 87.8%).
static const double UnderWordsDb = 6;

static bool IsFiller(const std::string& word)
{
    return word.empty() || word[0] == '<' || word[0] == '[';
}

Recognition Recognizer::Recognize(const int16_t* samples, size_t count)
{
    Recognition result;
    if (!decoder_ || !haveGrammar_ || !count)
        return result;
    std::vector<double> levels = FrameLevels(samples, count);
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    double quiet = sorted.empty() ? 0 : sorted[sorted.size() / 10];
    double loud = sorted.empty() ? 0 : sorted[sorted.size() * 9 / 10];
    result.snrDb = loud - quiet;
    std::vector<int16_t> heard = OverNoiseFloor(samples, count, loud);
    // The phone loop is scored on a thread of its own while the phrases are
    // decoded: an utterance is heard in the time of the longer pass, not of
    // both. Where no thread can be had, one pass follows the other.
    Pass phrases, loop;
    auto scoreLoop = [&] { loop.Decode(loop_, LoopSearch, heard); };
    std::thread loopThread;
    try {
        loopThread = std::thread(scoreLoop);
    } catch (const std::system_error&) {
        scoreLoop();
    }
    phrases.Decode(decoder_, PhraseSearch, heard);
    if (loopThread.joinable())
        loopThread.join();
    if (!phrases.ok)
        return result;
    result.words = phrases.words;
    result.frames = ps_get_n_frames(decoder_);
    // Frames and phones of the words themselves, without the silence and
    // noise around and between them; and how much of the loud part of the
    // utterance the words leave out, as other words around a phrase are.
    std::vector<bool> inWord(std::max<size_t>(levels.size(), size_t(std::max(result.frames, 0))));
    double phraseInWords = 0, phraseRest = 0;
    for (const Segment& seg : phrases.segments) {
        if (IsFiller(seg.word)) {
            phraseRest += seg.acoustic;
            continue;
        }
        phraseInWords += seg.acoustic;
        result.wordFrames += seg.last - seg.first + 1;
        for (int f = std::max(seg.first, 0); f <= seg.last && size_t(f) < inWord.size(); f++)
            inWord[size_t(f)] = true;
        if (char* phones = ps_lookup_word(decoder_, seg.word.c_str())) {
            result.phones += 1 + int(std::count(phones, phones + strlen(phones), ' '));
            ckd_free(phones);
        }
    }
    // A frame is loud over the middle of the utterance's range, and near the
    // level of the phrase's own words: other words around a phrase come from
    // its talker, at that level; a room's echo of the words and far voices
    // lie under it.
    std::vector<double> wordLevels;
    for (size_t f = 0; f < levels.size(); f++)
        if (inWord[f])
            wordLevels.push_back(levels[f]);
    double bar = quiet + 0.5 * (loud - quiet);
    if (!wordLevels.empty()) {
        auto middle = wordLevels.begin() + wordLevels.size() / 2;
        std::nth_element(wordLevels.begin(), middle, wordLevels.end());
        bar = std::max(bar, *middle - UnderWordsDb);
    }
    int loudFrames = 0, outside = 0;
    for (size_t f = 0; f < levels.size(); f++)
        if (levels[f] > bar) {
            loudFrames++;
            outside += !inWord[f];
        }
    result.loudOutside = loudFrames ? double(outside) / loudFrames : 0;
    // Only a whole phrase counts; a path cut short is no match, and needs no
    // second pass to tell.
    int entry = -1;
    for (size_t i = 0; i < grammar_.entries.size() && entry < 0; i++) {
        std::string joined;
        for (const std::string& word : grammar_.entries[i].words)
            joined += (joined.empty() ? "" : " ") + word;
        if (joined == result.words)
            entry = int(i);
    }
    if (entry < 0 || result.wordFrames <= 0)
        return result;
    if (!loop.ok)
        return result;
    // The loop's acoustic score frame by frame (a segment's shared out
    // evenly), then summed in the words' frames and in the rest. Each decoder
    // tells a frame's scores against the best of the sounds it is searching,
    // not of all the model's, so the phrases' few sounds fare better against
    // the loop than they would on one scale. Scoring every sound for both
    // (the phrases' scores handed to the loop) puts them on one scale, and was
    // measured with the weights fitted again: on the held half, conversation
    // 25 -> 15 commands per hour and other sentences 2.6 -> 1.8%, but pauses
    // 95.7 -> 94.3%, a wrong command in the clean row, others 1.7 -> 2.3% on
    // the tuning half, and decoding 47 -> about 70 ms.
    std::vector<double> loopFrame(inWord.size());
    for (const Segment& seg : loop.segments) {
        int n = seg.last - seg.first + 1;
        for (int f = std::max(seg.first, 0); f <= seg.last && size_t(f) < loopFrame.size(); f++)
            loopFrame[size_t(f)] = double(seg.acoustic) / n;
    }
    double loopInWords = 0, loopRest = 0;
    for (size_t f = 0; f < loopFrame.size(); f++)
        (inWord[f] ? loopInWords : loopRest) += loopFrame[f];
    int restFrames = std::max(result.frames - result.wordFrames, 1);
    result.wordGap = (loopInWords - phraseInWords) / result.wordFrames;
    result.restGap = (loopRest - phraseRest) / restFrames;

    result.entry = entry;
    result.perFrame = double(phrases.score - loop.score) / result.wordFrames;
    result.confidence = Confidence(result);
    return result;
}

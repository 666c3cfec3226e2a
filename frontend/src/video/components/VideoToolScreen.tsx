import { AlertCircle, KeyRound, Loader2, Search, Sparkles } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { countCookies, emptyTrendCookies, loadTrendCookies, removeTrendCookies, saveTrendCookies, type CookiePlatform } from '../../shared/cookies/platform_cookies';
import { toUserMessage } from '../../shared/errors/user_message';
import { useVideoTool, type ParsedVideoHandOff } from '../use_video_tool';
import { VideoCookiePanel } from './VideoCookiePanel';
import { VideoResultCard } from './VideoResultCard';
import './VideoToolScreen.css';

interface VideoToolScreenProps {
  onUseVideo?: (handOff: ParsedVideoHandOff) => void;
}

// Other people's videos: a pasted share text is parsed with the user's
// platform cookie, then downloaded, opened or sent to a new creation.
export function VideoToolScreen({ onUseVideo }: VideoToolScreenProps) {
  const { t } = useTranslation();
  const [cookies, setCookies] = useState(loadTrendCookies);
  const [panelOpen, setPanelOpen] = useState(false);
  const [savedAt, setSavedAt] = useState<number | null>(null);
  const tool = useVideoTool(cookies, onUseVideo);
  const cookieCount = countCookies(cookies);
  const cookieHint = tool.cookie ? t('videoCookieMatched') : t('videoCookieNotMatched');

  const editCookie = (platform: CookiePlatform, value: string) => {
    setCookies((current) => ({ ...current, [platform]: value }));
    setSavedAt(null);
  };

  const save = () => {
    saveTrendCookies(cookies);
    setSavedAt(Date.now());
  };

  const clear = () => {
    removeTrendCookies();
    setCookies(emptyTrendCookies());
    setSavedAt(null);
  };

  return (
    <section className="video-screen">
      <p className="video-pill">
        <Sparkles size={14} aria-hidden />
        {t('toolsNav')}
      </p>
      <h1 className="screen-title">{t('videoParser')}</h1>
      <form
        className="video-input-row"
        onSubmit={(event) => {
          event.preventDefault();
          void tool.parse();
        }}
      >
        <input
          aria-label={t('videoParser')}
          placeholder={t('videoUrlPlaceholder')}
          value={tool.input}
          onChange={(event) => tool.setInput(event.target.value)}
        />
        <button type="submit" className="primary" disabled={tool.parsing || !tool.input.trim()}>
          {tool.parsing ? <Loader2 size={16} className="spin" aria-hidden /> : <Search size={16} aria-hidden />}
          {t('parseVideo')}
        </button>
      </form>
      <p className="video-hint">{tool.link ? `${cookieHint} · ${tool.link}` : cookieHint}</p>
      {tool.error && (
        <p className="video-error" role="alert">
          <AlertCircle size={16} aria-hidden />
          <span>{tool.error}</span>
        </p>
      )}
      {tool.video && (
        <VideoResultCard
          video={tool.video}
          task={tool.task}
          format={tool.format}
          downloading={tool.downloading}
          onFormat={tool.setFormat}
          onDownload={() => void tool.download()}
          onOpen={() => void tool.openFile()}
          onSend={onUseVideo && tool.send}
        />
      )}
      <button
        type="button"
        className="video-cookie-button"
        title={t('cookieSettings')}
        aria-label={t('cookieSettings')}
        onClick={() => setPanelOpen(true)}
      >
        <KeyRound size={20} aria-hidden />
        {cookieCount > 0 && <span className="video-cookie-badge">{cookieCount}</span>}
      </button>
      {panelOpen && (
        <VideoCookiePanel
          cookies={cookies}
          saved={savedAt !== null}
          onChange={editCookie}
          onFileError={(failure) => tool.setError(toUserMessage(failure, t('videoParseFailed')))}
          onSave={save}
          onClear={clear}
          onClose={() => setPanelOpen(false)}
        />
      )}
    </section>
  );
}

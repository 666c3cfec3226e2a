import { Clapperboard, Download, ExternalLink, Film, Loader2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { ParsedVideo } from '../../shared/bridge/commands/video';
import type { VideoTask } from '../../shared/bridge/video_tasks';
import { safeWebUrl } from '../../shared/ui/safe_url';
import { subtitleText } from '../subtitle_text';
import { BEST_FORMAT, formatOptionLabel, formatOptionValue, formatVideoDuration, pickFormatOptions } from '../video_formats';
import type { VideoTarget } from '../use_video_tool';

interface VideoResultCardProps {
  video: ParsedVideo;
  task: VideoTask | null;
  format: string;
  downloading: boolean;
  onFormat(format: string): void;
  onDownload(): void;
  onOpen(): void;
  onSend?: (target: VideoTarget) => void;
}

// The page's own thumbnail copy comes through the shell's asset protocol;
// anything else is shown only when it is a web address.
function thumbnailSource(value: string | null): string | null {
  if (!value) return null;
  if (/^asset:\/\/localhost\//i.test(value)) return value;
  return safeWebUrl(value);
}

function statusLine(task: VideoTask, t: (key: string) => string): string {
  return [
    `${t('videoTaskStatus')}: ${task.status}`,
    task.downloadDir && `${t('videoDownloadDir')}: ${task.downloadDir}`,
    task.error,
  ]
    .filter(Boolean)
    .join(' · ');
}

// The parsed video: what the page shows of it, its formats, and what can
// be done with it. Every text from the video page is shown as text.
export function VideoResultCard({ video, task, format, downloading, onFormat, onDownload, onOpen, onSend }: VideoResultCardProps) {
  const { t } = useTranslation();
  const [thumbnailFailed, setThumbnailFailed] = useState(false);
  const thumbnail = thumbnailSource(video.thumbnail);
  const meta = [video.uploader, formatVideoDuration(video.duration)].filter(Boolean).join(' · ');
  const subtitles = subtitleText(video.subtitles);
  const options = pickFormatOptions(video.formats ?? []);
  const fileKnown = Boolean(task?.downloadUrl);

  return (
    <article className="video-card">
      <div className="video-thumbnail">
        {thumbnail && !thumbnailFailed ? (
          <img src={thumbnail} alt="" referrerPolicy="no-referrer" onError={() => setThumbnailFailed(true)} />
        ) : (
          <Film size={40} aria-hidden data-testid="thumbnail-placeholder" />
        )}
      </div>
      <div className="video-details">
        <h2>{video.title || t('videoUntitled')}</h2>
        {meta && <p className="video-meta">{meta}</p>}
        {video.description && <p className="video-description">{video.description}</p>}
        {video.copywriting && (
          <section className="video-text-box">
            <h3>{t('videoCopywriting')}</h3>
            <p>{video.copywriting}</p>
          </section>
        )}
        {subtitles && (
          <section className="video-text-box">
            <h3>{t('videoSubtitles')}</h3>
            <p>{subtitles}</p>
          </section>
        )}
        {options.length > 0 && (
          <label className="video-format">
            {t('videoResolution')}
            <select value={format} onChange={(event) => onFormat(event.target.value)}>
              <option value={BEST_FORMAT}>{t('videoBestQuality')}</option>
              {options.map((option) => (
                <option key={option.resolution} value={formatOptionValue(option)}>
                  {formatOptionLabel(option)}
                </option>
              ))}
            </select>
          </label>
        )}
        <div className="video-actions">
          {fileKnown ? (
            <button type="button" className="primary" onClick={onOpen}>
              <ExternalLink size={16} aria-hidden />
              {t('downloadParsedFile')}
            </button>
          ) : (
            <button type="button" className="primary" disabled={downloading} onClick={onDownload}>
              {downloading ? <Loader2 size={16} className="spin" aria-hidden /> : <Download size={16} aria-hidden />}
              {t('prepareVideoDownload')}
            </button>
          )}
          {onSend && (
            <>
              <button type="button" onClick={() => onSend('content_video')}>
                <Film size={16} aria-hidden />
                {t('sendToVideoCreation')}
              </button>
              <button type="button" onClick={() => onSend('short_drama')}>
                <Clapperboard size={16} aria-hidden />
                {t('sendToShortDrama')}
              </button>
            </>
          )}
        </div>
        {task && <p className="video-task">{statusLine(task, t)}</p>}
      </div>
    </article>
  );
}

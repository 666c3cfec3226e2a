import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { ParsedVideo } from '../shared/bridge/commands/video';
import { isWebUrl } from '../shared/bridge/file_sources';
import type { VideoTask } from '../shared/bridge/video_tasks';
import type { TrendCookies } from '../shared/cookies/platform_cookies';
import { toUserMessage } from '../shared/errors/user_message';
import { openDownloadedFile, parseVideo, startVideoDownload } from './api';
import { BEST_FORMAT } from './video_formats';
import { videoErrorMessage } from './video_errors';
import { cookieForVideoUrl, extractVideoLink } from './video_links';
import { pollVideoTask } from './video_task_poll';

export type VideoTarget = 'content_video' | 'short_drama';

export interface ParsedVideoHandOff {
  video: ParsedVideo;
  sourceUrl: string;
  downloadedUrl?: string;
  targetType: VideoTarget;
}

// What a parse found, with the link and cookie it was found under: the
// download and the hand-off use these, not whatever the input holds now.
interface ParsedSource {
  video: ParsedVideo;
  link: string;
  cookie: string;
}

function failureText(answer: { error?: unknown }, fallback: string): string {
  return typeof answer.error === 'string' && answer.error !== '' ? answer.error : fallback;
}

// The state and actions of the video tools screen: parse a share text,
// download the chosen format, open the file, hand the video on.
export function useVideoTool(cookies: TrendCookies, onUseVideo?: (handOff: ParsedVideoHandOff) => void) {
  const { t } = useTranslation();
  const [input, setInput] = useState('');
  const [parsed, setParsed] = useState<ParsedSource | null>(null);
  const [task, setTask] = useState<VideoTask | null>(null);
  const [parsing, setParsing] = useState(false);
  const [downloading, setDownloading] = useState(false);
  const [error, setError] = useState('');
  const [format, setFormat] = useState(BEST_FORMAT);
  // Each parse starts a new video: a download of the previous one that
  // ends later no longer shows its task or its failure.
  const videoRun = useRef(0);

  const link = extractVideoLink(input);
  const cookie = cookieForVideoUrl(link, cookies);

  const parse = async () => {
    if (!input.trim()) return;
    videoRun.current += 1;
    setError('');
    setParsed(null);
    setTask(null);
    setParsing(true);
    try {
      if (!link) throw new Error(t('videoNoLink'));
      const answer = (await parseVideo(link, cookie)) as Partial<ParsedVideo> & { error?: unknown };
      if (answer.ok !== true) throw new Error(failureText(answer, t('videoParseFailed')));
      setParsed({ video: answer as ParsedVideo, link, cookie });
      setFormat(BEST_FORMAT);
    } catch (failure) {
      setError(videoErrorMessage(failure, t('videoParseFailed'), link));
    } finally {
      setParsing(false);
    }
  };

  const download = async () => {
    if (!parsed) return;
    const run = videoRun.current;
    const current = () => run === videoRun.current;
    const show = (shown: VideoTask) => current() && setTask(shown);
    setError('');
    setDownloading(true);
    try {
      const answer = await startVideoDownload(parsed.link, parsed.cookie, format);
      if (!answer.ok || !answer.task) throw new Error(failureText(answer, t('videoDownloadFailed')));
      show(answer.task);
      const final = answer.task.status === 'completed' ? answer.task : await pollVideoTask(answer.task.id, show, t('videoDownloadTimeout'));
      show(final);
      if (final.status === 'failed') throw new Error(failureText(final, t('videoDownloadFailed')));
    } catch (failure) {
      if (current()) setError(videoErrorMessage(failure, t('videoDownloadFailed'), parsed.link));
    } finally {
      setDownloading(false);
    }
  };

  const openFile = async () => {
    const target = task?.downloadUrl ?? '';
    if (isWebUrl(target)) {
      window.open(target, '_blank', 'noopener,noreferrer');
      return;
    }
    setError('');
    try {
      if (!(await openDownloadedFile(target))) throw new Error(t('videoOpenFailed'));
    } catch (failure) {
      setError(toUserMessage(failure, t('videoDownloadFailed')));
    }
  };

  const send = (targetType: VideoTarget) => {
    if (!parsed || !onUseVideo) return;
    onUseVideo({
      video: parsed.video,
      sourceUrl: parsed.video.webpageUrl || parsed.link,
      ...(task && { downloadedUrl: task.downloadUrl }),
      targetType,
    });
  };

  return { input, setInput, link, cookie, video: parsed?.video ?? null, task, parsing, downloading, error, setError, format, setFormat, parse, download, openFile, send };
}

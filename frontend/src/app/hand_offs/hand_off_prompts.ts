import type { TrendItem } from '../../shared/bridge/commands/trends';
import type { ParsedVideo } from '../../shared/bridge/commands/video';
import { assetUrlToPath, isWebUrl, toWebviewSrc } from '../../shared/bridge/file_sources';
import type { InputFile } from '../../shared/workflow_snapshot';
import { subtitleText, type SubtitleEntry } from '../../video/subtitle_text';

export type TrendHandOffItem = Pick<TrendItem, 'title'> & Partial<Pick<TrendItem, 'summary' | 'url'>>;

export interface VideoHandOff {
  video: Partial<Pick<ParsedVideo, 'title' | 'uploader' | 'duration' | 'description' | 'copywriting'>> & {
    subtitles?: SubtitleEntry[] | null;
  };
  sourceUrl: string;
  downloadedUrl?: string;
  targetType: 'content_video' | 'short_drama';
}

function present(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function lines(entries: Array<string | false>): string {
  return entries.filter((entry): entry is string => typeof entry === 'string').join('\n');
}

export function trendPrompt(item: TrendHandOffItem, sourceName: string, article: string): string {
  const summary = present(item.summary);
  const url = present(item.url);
  return lines([
    `热点来源：${sourceName}`,
    `热点标题：${present(item.title)}`,
    summary !== '' && `摘要：${summary}`,
    article !== '' && `原文摘录：\n${article}`,
    url !== '' && `链接：${url}`,
    '请基于这个热点，帮我提炼一个适合当前创作类型的选题和内容方向。',
  ]);
}

export function trendAttachments(item: TrendHandOffItem, now: number): InputFile[] {
  const url = present(item.url);
  if (url === '') return [];
  return [{ id: `trend-link-${now}`, kind: 'link', url, name: present(item.title), source: 'url' }];
}

// Whole minutes and the seconds left, after rounding to whole seconds.
export function durationText(duration: unknown): string {
  if (typeof duration !== 'number' || !Number.isFinite(duration) || duration === 0) return '';
  const seconds = Math.round(duration);
  return `${Math.floor(seconds / 60)}分${seconds % 60}秒`;
}

// The downloaded file as the content text names it: a web address as it is,
// a local file by its name alone, so that the text never spells out its path.
function downloadedFileText(downloadedUrl: string): string {
  if (isWebUrl(downloadedUrl)) return downloadedUrl;
  return (assetUrlToPath(downloadedUrl) ?? downloadedUrl).split('/').pop() ?? '';
}

export function videoPrompt({ video, sourceUrl, downloadedUrl, targetType }: VideoHandOff): string {
  const downloaded = downloadedFileText(present(downloadedUrl));
  const duration = durationText(video.duration);
  const subtitles = subtitleText(video.subtitles);
  const copywriting = present(video.copywriting);
  return lines([
    '视频解析素材：',
    present(video.title) !== '' && `标题：${present(video.title)}`,
    present(video.uploader) !== '' && `作者：${present(video.uploader)}`,
    duration !== '' && `时长：${duration}`,
    present(video.description) !== '' && `简介：${present(video.description)}`,
    copywriting !== '' && `文案：\n${copywriting}`,
    subtitles !== '' && `字幕/口播：\n${subtitles}`,
    `原链接：${sourceUrl}`,
    downloaded !== '' && `参考视频文件：${downloaded}`,
    targetType === 'content_video'
      ? '请基于这个视频素材，提炼适合口播视频生成的选题、脚本和画面方向。'
      : '请基于这个视频素材，提炼适合短剧生成的设定、冲突、角色和分镜方向。',
  ]);
}

// The downloaded file first, then the page link. Inside the shell the
// download is a local file: it is shown through its web-view URL and its
// path is kept apart, like every cached attachment, so the path itself is
// never sent on to the gateway.
export function videoAttachments({ video, sourceUrl, downloadedUrl }: VideoHandOff, now: number): InputFile[] {
  const name = present(video.title);
  const files: InputFile[] = [];
  const downloaded = present(downloadedUrl);
  if (downloaded !== '') {
    files.push({
      id: `parsed-video-${now}`,
      kind: 'video',
      url: toWebviewSrc(downloaded),
      ...(!isWebUrl(downloaded) && { path: downloaded }),
      name,
      source: 'video-parser',
    });
  }
  files.push({ id: `parsed-video-link-${now}`, kind: 'link', url: sourceUrl, name, source: 'video-parser' });
  return files;
}

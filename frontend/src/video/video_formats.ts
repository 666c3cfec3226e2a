import type { VideoFormat } from '../shared/bridge/commands/video';

export const BEST_FORMAT = 'bestvideo+bestaudio/best';

const GIB = 1_073_741_824;
const MIB = 1_048_576;

export function formatFileSize(bytes: number | null | undefined): string {
  if (!bytes) return '';
  if (bytes > GIB) return `${(bytes / GIB).toFixed(1)} GB`;
  if (bytes > MIB) return `${(bytes / MIB).toFixed(1)} MB`;
  return `${Math.round(bytes / 1024)} KB`;
}

export function formatVideoDuration(seconds: number | null | undefined): string {
  if (!seconds || Number.isNaN(seconds)) return '';
  const minutes = Math.floor(seconds / 60);
  const rest = Math.floor(seconds % 60);
  return `${minutes}:${String(rest).padStart(2, '0')}`;
}

// The height in a "1920x1080" or "1920 × 1080" text; 0 when there is none.
export function resolutionHeight(resolution: string): number {
  const match = /(\d{3,4})\s*[x×]\s*(\d{3,4})/i.exec(resolution);
  return match ? Number(match[2]) : 0;
}

function score(format: VideoFormat): number {
  return (format.ext === 'mp4' ? 2 : 0) + (format.filesize ? 1 : 0);
}

function hasVideo(format: VideoFormat): boolean {
  const resolution = (format.resolution ?? '').toLowerCase();
  return resolution !== '' && !resolution.includes('audio only') && (format.vcodec ?? '').toLowerCase() !== 'none';
}

// One format per resolution, video only, the better-scored one kept, from
// the lowest height up.
export function pickFormatOptions(formats: readonly VideoFormat[]): VideoFormat[] {
  const byResolution = new Map<string, VideoFormat>();
  for (const format of formats.filter(hasVideo)) {
    const kept = byResolution.get(format.resolution);
    if (!kept || score(format) > score(kept)) byResolution.set(format.resolution, format);
  }
  return [...byResolution.values()].sort((a, b) => resolutionHeight(a.resolution) - resolutionHeight(b.resolution));
}

// A video-only format is downloaded with the best audio beside it.
export function formatOptionValue(format: VideoFormat): string {
  const id = format.formatId || 'best';
  return (format.acodec ?? '').toLowerCase() === 'none' ? `${id}+bestaudio/best` : id;
}

export function formatOptionLabel(format: VideoFormat): string {
  return [format.resolution || format.formatId, format.ext, formatFileSize(format.filesize)].filter(Boolean).join(' · ');
}

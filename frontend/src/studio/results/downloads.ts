import i18next from 'i18next';
import { saveBlob } from '../../shared/download_link';
import { alertDialog } from '../../shared/ui/dialogs';
import { downloadFile, isDesktop, webDownload, webZipDownload } from './api';
import type { ResultItem } from './run_items';

export interface DownloadAsset {
  url: string;
  filename: string;
}

export interface TextFile {
  filename: string;
  content: string;
}

export interface DownloadPlan {
  assets: DownloadAsset[];
  textFiles: TextFile[];
}

export function downloadSource(item: ResultItem): string {
  return item.path || item.remoteUrl || item.url || '';
}

export function safeFileName(text: string): string {
  const safe = text.trim().replace(/[\\/:*?"<>|\s]+/g, '_');
  return safe === '' ? 'file' : safe;
}

// The extension of the address's last path segment; a video or an image
// default when it has none.
export function fileExtension(address: string, type: string): string {
  const path = address.split('?')[0].toLowerCase().replace(/^[a-z][a-z0-9+.-]*:\/\/[^/]*/, '');
  const lastSegment = path.slice(path.lastIndexOf('/') + 1);
  const match = /\.([a-z0-9]+)$/.exec(lastSegment);
  if (match) return match[1] === 'jpeg' ? 'jpg' : match[1];
  return type === 'content_video' || type === 'short_drama' ? 'mp4' : 'jpg';
}

export function itemFileName(label: string, item: ResultItem, type: string): string {
  return `${safeFileName(label)}.${fileExtension(downloadSource(item), type)}`;
}

interface CopyTexts {
  title: string;
  text: string;
  description: string;
}

// What the all-at-once download saves: the finished media in item order and
// the copy as Markdown. `labelOf` names an image-post page.
export function downloadPlan(type: string, items: ResultItem[], labelOf: (item: ResultItem) => string, copy: CopyTexts): DownloadPlan {
  const finished = items.filter((item) => item.status === 'completed' && item.url);
  const assets = finished.map((item, position) => {
    const source = downloadSource(item);
    const label = type === 'image' ? labelOf(item) : `${type}_${position + 1}`;
    return { url: source, filename: `${safeFileName(label)}.${fileExtension(source, type)}` };
  });
  if (copy.text.trim() === '') return { assets, textFiles: [] };
  const lines = [`标题：${copy.title || '无标题'}`, ...(copy.description ? [`简介：${copy.description}`] : []), '', copy.text];
  return { assets, textFiles: [{ filename: `${safeFileName(copy.title || '小红书文案')}.md`, content: lines.join('\n') }] };
}

const MARKDOWN_TYPE = 'text/markdown;charset=utf-8';

// Inside the shell each file goes to the bridge's download, which opens it
// with the system's program for it.
export async function downloadItem(address: string, name: string): Promise<void> {
  try {
    if ((await isDesktop()) || /^(asset:|file:|\/)/i.test(address.trim())) {
      await downloadFile(address, name);
      return;
    }
    saveBlob(await webDownload(address, name), name);
  } catch (error) {
    console.error('Download failed', error);
    alertDialog(i18next.t('downloadFailed'));
  }
}

export async function downloadAll(type: string, plan: DownloadPlan): Promise<void> {
  if (plan.assets.length === 0 && plan.textFiles.length === 0) return;
  try {
    if (await isDesktop()) {
      for (const asset of plan.assets) await downloadFile(asset.url, asset.filename);
      for (const file of plan.textFiles) saveBlob(new Blob([file.content], { type: MARKDOWN_TYPE }), file.filename);
      return;
    }
    const filename = `${type}_创作包.zip`;
    saveBlob(await webZipDownload({ filename, assets: plan.assets, text_files: plan.textFiles }), filename);
  } catch (error) {
    console.error('Zip download failed', error);
    alertDialog(i18next.t('downloadAllFailed'));
  }
}


import { ensureOk } from '../errors/user_message';
import { invokeLocalOnly } from './command_calls';
import { withWebviewUrl } from './file_sources';
import { apiFetch } from './request_helpers';

export interface UploadedFile {
  url: string;
  path?: string;
}

export const UPLOAD_SIZE_LIMIT = 900 * 1024;
const SIDES = [1600, 1280, 1024];
const QUALITIES = [0.86, 0.76, 0.66, 0.56];
const MAX_SIDE = 1600;

export async function uploadInputFile(file: File, errorText: string): Promise<UploadedFile> {
  const bytes = Array.from(new Uint8Array(await file.arrayBuffer()));
  const answer = await invokeLocalOnly('upload_file', {
    request: { name: file.name, bytes },
  });
  if (answer && typeof answer.url === 'string' && answer.url !== '') {
    if (!answer.path) return { url: answer.url };
    const shown = withWebviewUrl({ url: answer.url, path: answer.path }).url;
    return { url: shown || answer.url, path: answer.path };
  }
  const form = new FormData();
  form.append('file', file, file.name);
  const response = await apiFetch('/api/upload', { method: 'POST', body: form });
  await ensureOk(response, errorText);
  return (await response.json()) as UploadedFile;
}

function jpegName(name: string): string {
  const dot = name.lastIndexOf('.');
  const stem = dot >= 0 ? name.slice(0, dot) : name;
  return stem ? `${stem}.jpg` : 'image.jpg';
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('Image load failed'));
    image.src = url;
  });
}

function canvasBlob(canvas: HTMLCanvasElement, quality: number): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality));
}

async function encodeAttempt(file: File, side: number, quality: number): Promise<Blob | null> {
  const objectUrl = URL.createObjectURL(file);
  try {
    const image = await loadImage(objectUrl);
    const scale = Math.min(1, side / Math.max(image.naturalWidth, image.naturalHeight));
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(image.naturalWidth * scale));
    canvas.height = Math.max(1, Math.round(image.naturalHeight * scale));
    const context = canvas.getContext('2d');
    if (!context) return null;
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(image, 0, 0, canvas.width, canvas.height);
    return await canvasBlob(canvas, quality);
  } finally {
    URL.revokeObjectURL(objectUrl);
  }
}

function asJpegFile(blob: Blob, name: string): File {
  return new File([blob], jpegName(name), { type: 'image/jpeg', lastModified: Date.now() });
}

// Shrinks a large image to a JPEG under the upload limit; never fails.
export async function compressImageForUpload(file: File): Promise<File> {
  if (!file.type.startsWith('image/') || file.size <= UPLOAD_SIZE_LIMIT) return file;
  let smallest: Blob | null = null;
  try {
    for (const side of SIDES) {
      for (const quality of QUALITIES) {
        const blob = await encodeAttempt(file, Math.min(side, MAX_SIDE), quality);
        if (!blob) continue;
        if (!smallest || blob.size < smallest.size) smallest = blob;
        if (blob.size <= UPLOAD_SIZE_LIMIT) return asJpegFile(blob, file.name);
      }
    }
  } catch {
    return file;
  }
  return smallest && smallest.size < file.size ? asJpegFile(smallest, file.name) : file;
}

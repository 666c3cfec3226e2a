// Saves what the address holds under the name, through a temporary link the
// page clicks.
export function clickDownloadLink(href: string, name: string): void {
  const link = document.createElement('a');
  link.href = href;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
}

// The web view reads the blob after the click has returned, so its address
// is let go a moment later.
const OBJECT_URL_KEPT_MS = 1000;

// Saves the blob under the name.
export function saveBlob(blob: Blob, name: string): void {
  const objectUrl = URL.createObjectURL(blob);
  clickDownloadLink(objectUrl, name);
  setTimeout(() => URL.revokeObjectURL(objectUrl), OBJECT_URL_KEPT_MS);
}
